#include "widgets/layout.h"

#include <gtest/gtest.h>

#include <QImage>

namespace quorvane::widgets {
namespace {

QImage Pixels(const QPixmap& picture) {
    return picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A picture decoded ahead is the one the resources hold, whoever asks for it
// first; once taken, the next window to ask gets it all the same.
TEST(LayoutTest, PicturesDecodedAheadAreThoseOfTheResources) {
    struct Case {
        const char* name;
        const char* picture;
        bool ahead;
    };
    const Case cases[] = {
        {"decoded ahead", pictures::kLauncherBackground, true},
        {"asked for again", pictures::kLauncherBackground, false},
        {"decoded ahead, with transparency", pictures::kLauncherAdvisory, true},
        {"never decoded ahead", pictures::kAppIcon, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ahead) decodeAhead({c.picture});
        const QPixmap picture = loadPicture(c.picture);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(Pixels(picture), Pixels(QPixmap(QString::fromLatin1(c.picture))));
    }
}

TEST(LayoutTest, AMissingPictureDecodedAheadIsStillMissing) {
    decodeAhead({":/images/no_such_picture.png"});
    EXPECT_TRUE(loadPicture(":/images/no_such_picture.png").isNull());
}

}  // namespace
}  // namespace quorvane::widgets
