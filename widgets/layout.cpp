#include "widgets/layout.h"

#include <png.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <future>
#include <map>
#include <mutex>
#include <optional>

namespace quorvane::widgets {

namespace {

// A PNG of the resources, decoded by the PNG library itself: the toolkit's
// image reader looks its plug-ins up through the application object's library
// paths, which the application object's making rewrites meanwhile (a reader
// on another thread then crashed about one start in thirty).
QImage decodePng(const QString& name) {
    const QResource resource(name);
    if (!resource.isValid()) return {};
    const QByteArray bytes = resource.uncompressedData();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size()))) return {};
    // The byte order of QImage::Format_ARGB32's 32-bit pixels.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    if (image.isNull()) {
        png_image_free(&png);
        return {};
    }
    if (!png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()),
                               nullptr))
        return {};
    return image;
}

// Pictures decoded ahead, each taken once.
class DecodedAhead {
  public:
    void decode(const QString& name) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pictures.emplace(name,
                           std::async(std::launch::async, [name] { return decodePng(name); }));
    }

    std::optional<QImage> take(const QString& name) {
        std::future<QImage> decoding;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            auto found = m_pictures.find(name);
            if (found == m_pictures.end()) return std::nullopt;
            decoding = std::move(found->second);
            m_pictures.erase(found);
        }
        return decoding.get();
    }

  private:
    std::mutex m_lock;
    std::map<QString, std::future<QImage>> m_pictures;
};

DecodedAhead& decodedAhead() {
    static DecodedAhead pictures;
    return pictures;
}

}  // namespace

void decodeAhead(std::initializer_list<const char*> pictures) {
    for (const char* picture : pictures) decodedAhead().decode(QString::fromLatin1(picture));
}

namespace {

// The picture painted for 200 %, named the toolkit's way.
QString sharpName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return name.left(dot) + QStringLiteral("@2x") + name.mid(dot);
}

// The PNG library decodes the pictures rather than the toolkit's reader: the
// first time the reader meets a format none of its plug-ins names (PNG, which
// it reads itself), it loads every image plug-in there is to ask each one,
// which held back the launcher's window a good part of its making.
QPixmap decodedPixmap(const QString& name, qreal ratio) {
    QImage image = decodePng(name);
    if (image.isNull()) return {};
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(image);
}

bool scaledScreen() {
    return qApp && qApp->devicePixelRatio() > 1.0;
}

}  // namespace

QPixmap loadPicture(const char* picture) {
    const QString name = QString::fromLatin1(picture);
    const std::optional<QImage> decoded = decodedAhead().take(name);
    // A screen scaled past 100 % gets the picture painted for 200 %.
    if (scaledScreen()) {
        const QPixmap sharp = decodedPixmap(sharpName(name), 2.0);
        if (!sharp.isNull()) return sharp;
    }
    const QImage image = decoded ? *decoded : decodePng(name);
    return image.isNull() ? QPixmap(name) : QPixmap::fromImage(image);
}

QIcon loadIcon(const char* picture) {
    const QString name = QString::fromLatin1(picture);
    const QPixmap normal = decodedPixmap(name, 1.0);
    if (normal.isNull()) return QIcon(name);
    QIcon icon(normal);
    // As the toolkit's own icons from files: the picture for 200 % joins
    // on a scaled screen only.
    if (scaledScreen()) {
        const QPixmap sharp = decodedPixmap(sharpName(name), 2.0);
        if (!sharp.isNull()) icon.addPixmap(sharp);
    }
    return icon;
}

QLabel* makeImage(QWidget* parent, const PicturePlace& place, bool stretch) {
    auto* image = new QLabel(parent);
    image->setObjectName(QLatin1String(place.name));
    image->setGeometry(place.box);
    image->setPixmap(loadPicture(place.picture));
    image->setScaledContents(stretch);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return image;
}

namespace {

QLabel* makeTextLabel(QWidget* parent, const char* name, const QString& caption, const QFont& font,
                      const QColor& colour) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Captions are shown as they stand: a page title such as "<b>x</b>" is
    // text, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, const QPoint& position,
                  const QFont& font, const QColor& colour) {
    QLabel* label = makeTextLabel(parent, name, caption, font, colour);
    label->move(position);
    label->adjustSize();  // labels size themselves to their text
    return label;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, const QRect& box,
                  const QFont& font, const QColor& colour) {
    QLabel* label = makeTextLabel(parent, name, caption, font, colour);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(box);
    return label;
}

QWidget* makePanel(QWidget* parent, const char* name, const QRect& box, const QColor& colour) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(box);
    if (colour.isValid()) paintBackground(panel, colour);
    return panel;
}

SkinnedButton* makeButton(QWidget* parent, const char* name, const pictures::Skins& skins,
                          const QRect& box) {
    auto* button = new SkinnedButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(box);
    button->setNormalSkin(loadPicture(skins.normal));
    button->setHoverSkin(loadPicture(skins.hover));
    button->setPressedSkin(loadPicture(skins.pressed));
    return button;
}

QFont makeFont(std::initializer_list<const char*> families, int pixelHeight, bool bold) {
    QFont font;
    QStringList names;
    for (const char* family : families) names << QString::fromUtf8(family);
    font.setFamilies(names);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void paintBackground(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

}  // namespace quorvane::widgets
