#include "widgets/layout.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

namespace quorvane::widgets {
namespace {

QImage Pixels(const QPixmap& picture) {
    return picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What the toolkit's reader makes of a picture: on a scaled screen, of the
// one painted for 200 % where there is one.
QPixmap ReadByTheToolkit(const QString& name) {
    const QString sharp = QString(name).replace(QLatin1String(".png"), QLatin1String("@2x.png"));
    if (qApp->devicePixelRatio() > 1.0 && QFile::exists(sharp)) return QPixmap(sharp);
    return QPixmap(name);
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
        EXPECT_EQ(Pixels(picture), Pixels(ReadByTheToolkit(QString::fromLatin1(c.picture))));
    }
}

// The PNG library decodes every picture the resources hold, whatever kind of
// PNG it is, to the pixels the toolkit's reader makes of it.
TEST(LayoutTest, EveryPictureOfTheResourcesDecodesAsTheToolkitReadsIt) {
    int pictures = 0;
    for (QDirIterator it(QStringLiteral(":/images"), {QStringLiteral("*.png")}); it.hasNext();) {
        const QString name = it.next();
        if (name.contains(QLatin1String("@2x"))) continue;
        SCOPED_TRACE(name.toStdString());
        const QPixmap picture = loadPicture(name.toLatin1().constData());
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(Pixels(picture), Pixels(ReadByTheToolkit(name)));
        ++pictures;
    }
    EXPECT_GT(pictures, 20);
}

// The window's icon is the one the toolkit makes of the file: at 100 %, the
// picture for 100 % alone, with the one for 200 % on a scaled screen.
TEST(LayoutTest, AnIconIsTheToolkitsIconOfTheFile) {
    const QIcon icon = loadIcon(pictures::kAppIcon);
    const QIcon fromFile(QString::fromLatin1(pictures::kAppIcon));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), fromFile.availableSizes());
    const QSize size = fromFile.availableSizes().value(0);
    EXPECT_EQ(Pixels(icon.pixmap(size)), Pixels(fromFile.pixmap(size)));
}

TEST(LayoutTest, AMissingPictureDecodedAheadIsStillMissing) {
    decodeAhead({":/images/no_such_picture.png"});
    EXPECT_TRUE(loadPicture(":/images/no_such_picture.png").isNull());
}

}  // namespace
}  // namespace quorvane::widgets
