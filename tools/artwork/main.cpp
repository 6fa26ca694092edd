// make_artwork [output-dir]
// make_artwork --check picture-dir
//
// Paints every picture of the launcher, the game window and the closing notice and
// writes them as PNG files (default: resources/images of the source tree), each
// once more at twice the pixels for screens at 200 %, named the toolkit's way
// ("launcher_close_normal@2x.png"); the desktop's theme icons come in sizes of
// their own and are painted once. Run it off-screen:
//   QT_QPA_PLATFORM=offscreen make_artwork resources/images
//
// With --check it writes nothing and compares what it paints with the pictures
// in picture-dir (see `samePicture`): a changed painting, a picture edited by
// hand, a missing or a stray file each fail the check.

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QRect>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "artwork.h"
#include "paint_kit.h"

namespace artwork {

void addSkins(Pictures& out, const quorvane::pictures::Skins& names, const QImage& normal,
              const QImage& hover, const QImage& pressed, Storage storage) {
    out.push_back({names.normal, normal, storage});
    out.push_back({names.hover, hover, storage});
    out.push_back({names.pressed, pressed, storage});
}

}  // namespace artwork

namespace {

using artwork::Picture;
using artwork::Storage;

int failures = 0;

void fail(const Picture& pic, const char* what, int x, int y) {
    std::fprintf(stderr, "make_artwork: %s: %s at (%d, %d)\n", pic.resource, what, x, y);
    ++failures;
}

bool startsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// The launcher keys out pure black: an opaque black pixel would be a hole in the
// window. Lift those by one step, invisible to the eye but not to the key.
void liftBlack(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            if (qAlpha(px) == 0)
                line[x] = 0;
            else if ((px & 0x00ffffffu) == 0)
                line[x] = qRgba(1, 1, 1, qAlpha(px));
        }
    }
}

// The notice keys out pure blue; same idea.
void nudgeBlue(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0 && (line[x] & 0x00ffffffu) == 0x0000ffu)
                line[x] = qRgba(0, 0, 254, qAlpha(line[x]));
        }
    }
}

// Painting happens premultiplied; files hold straight alpha. The toolkit's own
// conversion divides through the processor's approximate reciprocal (RCPPS),
// whose low bits differ between processor models, so the same painting came
// out ±1 apart in semi-transparent pixels on different machines. Dividing
// with exact integer rounding makes the files depend on the painting alone.
QImage straightAlpha(const QImage& painted) {
    const QImage pm = painted.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(pm.size(), QImage::Format_ARGB32);
    out.setDotsPerMeterX(pm.dotsPerMeterX());
    out.setDotsPerMeterY(pm.dotsPerMeterY());
    for (int y = 0; y < pm.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(pm.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < pm.width(); ++x) {
            const uint a = qAlpha(in[x]);
            if (a == 255 || a == 0) {
                line[x] = a == 0 ? 0 : in[x];
                continue;
            }
            const auto straight = [a](uint c) { return std::min(255u, (c * 255 + a / 2) / a); };
            line[x] =
                qRgba(straight(qRed(in[x])), straight(qGreen(in[x])), straight(qBlue(in[x])), a);
        }
    }
    return out;
}

QImage opaque(QImage straight) {
    for (int y = 0; y < straight.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(straight.scanLine(y));
        for (int x = 0; x < straight.width(); ++x) line[x] |= 0xff000000u;
    }
    straight.reinterpretAsFormat(QImage::Format_RGB32);
    return straight;
}

QImage finish(Picture& pic) {
    const bool launcher = startsWith(pic.resource, ":/images/launcher_");
    const bool notice = startsWith(pic.resource, ":/images/notice_");
    switch (pic.storage) {
        case Storage::Opaque: {
            QImage img = opaque(straightAlpha(pic.image));
            if (launcher) liftBlack(img);
            if (notice) nudgeBlue(img);
            return img;
        }
        case Storage::Alpha: {
            QImage img = straightAlpha(pic.image);
            if (launcher) liftBlack(img);
            if (notice) nudgeBlue(img);
            return img;
        }
        case Storage::Palette: {
            QImage img = straightAlpha(pic.image);
            if (notice) nudgeBlue(img);
            QImage indexed = artwork::toPaletteImage(img);
            QVector<QRgb> table = indexed.colorTable();
            for (QRgb& c : table)
                if (qAlpha(c) != 0 && (c & 0x00ffffffu) == 0x0000ffu) c = qRgb(0, 0, 254);
            indexed.setColorTable(table);
            return indexed;
        }
    }
    return pic.image;
}

void checkKeyColours(const Picture& pic, const QImage& img) {
    const bool launcher = startsWith(pic.resource, ":/images/launcher_");
    const bool notice = startsWith(pic.resource, ":/images/notice_");
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            if (launcher && qAlpha(px) == 255 && (px & 0x00ffffffu) == 0)
                return fail(pic, "opaque black pixel", x, y);
            if (notice && qAlpha(px) != 0 && (px & 0x00ffffffu) == 0x0000ffu)
                return fail(pic, "pure blue pixel", x, y);
        }
    }
}

// The launcher's controls sit on fixed spots of the background; those must be
// dark, opaque artwork, and the rim of the window must be see-through.
void checkLauncherBackground(const Picture& pic, const QImage& img) {
    const int s = artwork::pictureScale();
    const QRect darkSpots[] = {
        {1064, 143, 31, 33}, {1020, 143, 31, 33}, {1002, 570, 88, 21},
        {600, 573, 339, 37}, {1014, 602, 66, 13}, {486, 195, 605, 365},
    };
    for (const QRect& spot : darkSpots) {
        const QRect r(spot.topLeft() * s, spot.size() * s);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb px = img.pixel(x, y);
                if (qAlpha(px) != 255) return fail(pic, "see-through pixel under a control", x, y);
                if (qGray(px) > 110) return fail(pic, "bright pixel under a control", x, y);
            }
        }
    }
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if ((x >= 1111 * s || y >= img.height() - s) && qAlpha(img.pixel(x, y)) != 0)
                return fail(pic, "artwork on the transparent rim", x, y);
        }
    }
}

// Whether a committed picture is what the generator paints. Painting may
// differ by one step in semi-transparent pixels between processors (the
// toolkit's compositing picks its routines by processor), which no eye sees;
// anything opaque, the alpha channel's shape, the size and the kind of
// transparency must match exactly. Returns what differs, or nothing.
QString pictureDifference(const QImage& painted, const QImage& committed) {
    if (committed.isNull()) return QStringLiteral("missing or not decodable");
    if (painted.size() != committed.size())
        return QStringLiteral("size %1x%2, painted %3x%4")
            .arg(committed.width())
            .arg(committed.height())
            .arg(painted.width())
            .arg(painted.height());
    if (painted.format() != committed.format())
        return QStringLiteral("stored as format %1, painted as %2")
            .arg(committed.format())
            .arg(painted.format());
    const QImage a = painted.convertToFormat(QImage::Format_ARGB32);
    const QImage b = committed.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb c = b.pixel(x, y);
            const bool opaque = qAlpha(p) == 255 || qAlpha(c) == 255;
            const auto near = [](int u, int v) { return std::abs(u - v) <= 1; };
            const bool same = opaque ? p == c
                                     : near(qAlpha(p), qAlpha(c)) && near(qRed(p), qRed(c)) &&
                                           near(qGreen(p), qGreen(c)) && near(qBlue(p), qBlue(c));
            if (!same)
                return QStringLiteral("pixel (%1, %2) is #%3, painted #%4")
                    .arg(x)
                    .arg(y)
                    .arg(c, 8, 16, QLatin1Char('0'))
                    .arg(p, 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

// The picture as a file would give it back.
QImage throughPng(const QImage& img) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(img);
    return QImage::fromData(bytes, "png");
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    if (check && argc != 3) {
        std::fprintf(stderr, "usage: make_artwork [output-dir] | --check picture-dir\n");
        return 2;
    }
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[check ? 2 : 1])
                                    : QStringLiteral(ARTWORK_DEFAULT_OUTPUT_DIR);
    std::set<QString> painted;
    int mismatches = 0;
    if (!check && !QDir().mkpath(outDir)) {
        std::fprintf(stderr, "make_artwork: cannot create %s\n", qPrintable(outDir));
        return 1;
    }

    int written = 0;
    for (const int scale : {1, 2}) {
        artwork::setPictureScale(scale);
        artwork::Pictures all;
        for (auto* make : {artwork::launcherPictures, artwork::gamePictures,
                           artwork::noticePictures, artwork::iconPictures}) {
            artwork::Pictures part = make();
            for (Picture& pic : part) all.push_back(std::move(pic));
        }
        for (Picture& pic : all) {
            // Resources are written by file name; other pictures keep their folder.
            const QString resource = QString::fromLatin1(pic.resource);
            const bool isResource = resource.startsWith(QLatin1String(":/"));
            if (scale != 1 && !isResource) continue;
            const QImage img = finish(pic);
            checkKeyColours(pic, img);
            if (std::strcmp(pic.resource, quorvane::pictures::kLauncherBackground) == 0)
                checkLauncherBackground(pic, img);

            QString name = isResource ? resource.section(QLatin1Char('/'), -1) : resource;
            if (scale != 1)
                name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("@%1x").arg(scale));
            painted.insert(name);
            if (check) {
                const QString difference =
                    pictureDifference(throughPng(img), QImage(QDir(outDir).filePath(name)));
                if (!difference.isEmpty()) {
                    std::fprintf(stderr, "make_artwork: %s: %s\n", qPrintable(name),
                                 qPrintable(difference));
                    ++mismatches;
                }
                continue;
            }
            QDir(outDir).mkpath(QFileInfo(QDir(outDir).filePath(name)).path());
            QImageWriter writer(QDir(outDir).filePath(name), "png");
            if (!writer.write(img)) {
                std::fprintf(stderr, "make_artwork: writing %s: %s\n", qPrintable(name),
                             qPrintable(writer.errorString()));
                return 1;
            }
            ++written;
        }
    }
    if (check) {
        const QDir dir(QDir(outDir).absolutePath());
        for (QDirIterator it(dir.path(), {QStringLiteral("*.png")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString name = dir.relativeFilePath(it.next());
            if (painted.count(name) == 0) {
                std::fprintf(stderr, "make_artwork: %s: not painted by the generator\n",
                             qPrintable(name));
                ++mismatches;
            }
        }
        if (mismatches != 0) {
            std::fprintf(stderr, "make_artwork: %d of %zu pictures differ from the painting\n",
                         mismatches, painted.size());
            return 1;
        }
        std::printf("make_artwork: all %zu pictures in %s match the painting\n", painted.size(),
                    qPrintable(outDir));
    }
    if (failures != 0) {
        std::fprintf(stderr, "make_artwork: %d picture(s) break a colour-key or layout rule\n",
                     failures);
        return 1;
    }
    if (!check) std::printf("make_artwork: wrote %d pictures to %s\n", written, qPrintable(outDir));
    return 0;
}
