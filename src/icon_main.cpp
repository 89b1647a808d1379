// Writes the application's icon: icon_main <folder> <side>... makes
// <folder>/<side>x<side>/apps/marquell.png for each side and
// <folder>/scalable/apps/marquell.svg (the layout of an icon theme's folder);
// icon_main --source <file> writes the C++ source of the pictures built into
// the programs for their windows (fw::ProgramIcon, at fw::kWindowIconSides).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/EasyStatusItem.h"
#include "platform/core/ApplicationIcon.h"

namespace {

const QColor kColour(40, 44, 52);
// The ">_", opaque on the body, so that it shows on any panel or window.
const QColor kGlyphColour(230, 233, 238);

// The glyph's share of a pixel of the icon drawn in kColour and
// kGlyphColour (0 the body's colour .. 255 the glyph's).
int GlyphShare(QRgb pixel) {
    const int from = kColour.green(), to = kGlyphColour.green();
    return std::clamp((qGreen(pixel) - from) * 255 / (to - from), 0, 255);
}

// A path as an SVG path's data.
QByteArray PathData(const QPainterPath& path) {
    QByteArray d;
    const auto number = [](double v) { return QByteArray::number(v, 'f', 2); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QByteArray point = number(e.x) + ' ' + number(e.y);
        switch (e.type) {
            case QPainterPath::MoveToElement: d += 'M' + point; break;
            case QPainterPath::LineToElement: d += 'L' + point; break;
            case QPainterPath::CurveToElement: d += 'C' + point; break;
            case QPainterPath::CurveToDataElement: d += ' ' + point; break;
        }
    }
    return d;
}

// The icon as an SVG document: the status item's outline, centred in a
// square, in the icon's colour, and its ">_" over it in the glyph's.
QByteArray Svg() {
    const StatusIcon::Outline outline = StatusIcon::SquareOutline();
    const double side = outline.size.width();
    const auto number = [](double v) { return QByteArray::number(v, 'f', 2); };
    const QPainterPath& path = outline.path;
    const QByteArray d = PathData(path);
    const QByteArray box = number(side);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + box + "\" height=\"" + box +
           "\" viewBox=\"0 0 " + box + ' ' + box + "\">\n  <path fill=\"" + kColour.name().toLatin1() +
           "\" fill-rule=\"" + (path.fillRule() == Qt::OddEvenFill ? "evenodd" : "nonzero") + "\" d=\"" + d +
           "\"/>\n  <path fill=\"" + kGlyphColour.name().toLatin1() + "\" fill-rule=\"" +
           (outline.text.fillRule() == Qt::OddEvenFill ? "evenodd" : "nonzero") + "\" d=\"" + PathData(outline.text) +
           "\"/>\n</svg>\n";
}

// A colour as C++ that constructs it.
QByteArray Constructed(const QColor& colour) {
    return "QColor(" + QByteArray::number(colour.red()) + ", " + QByteArray::number(colour.green()) + ", " +
           QByteArray::number(colour.blue()) + ")";
}

// The source defining fw::ProgramIcon(): each window side's opacities and
// glyph shares, the icon's colours.
QByteArray Source() {
    QByteArray source =
        "// Drawn by marquell-icon: the pictures of the application's icon built into the programs.\n"
        "#include \"platform/core/ApplicationIcon.h\"\n\nnamespace {\n\n";
    QByteArray pictures;
    for (const int side : fw::kWindowIconSides) {
        const QImage image = StatusIcon::Render(side, kColour, kGlyphColour);
        const QByteArray number = QByteArray::number(side);
        const auto table = [&](const char* name, const auto& value) {
            source += "const unsigned char " + QByteArray(name) + number + "[] = {";
            for (int y = 0; y < side; ++y) {
                source += "\n   ";
                for (int x = 0; x < side; ++x) source += ' ' + QByteArray::number(value(image.pixel(x, y))) + ',';
            }
            source += "\n};\n";
        };
        table("kOpacity", [](QRgb pixel) { return qAlpha(pixel); });
        table("kGlyph", [](QRgb pixel) { return qAlpha(pixel) == 0 ? 0 : GlyphShare(pixel); });
        pictures += "    {" + number + ", kOpacity" + number + ", kGlyph" + number + "},\n";
    }
    return source + "\nconst fw::IconPicture kPictures[] = {\n" + pictures +
           "};\n\n}  // namespace\n\nnamespace fw {\n\nconst BuiltInIcon& ProgramIcon() {\n"
           "    static const BuiltInIcon icon{" + Constructed(kColour) + ", " + Constructed(kGlyphColour) +
           ", kPictures};\n    return icon;\n}\n\n}  // namespace fw\n";
}

bool Write(const QString& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder + '/' + name);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "marquell-icon: cannot write %s/%s\n", folder.toLocal8Bit().constData(),
                     name.toLocal8Bit().constData());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: marquell-icon <folder> <side>... | marquell-icon --source <file>\n", stderr);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (std::string(argv[1]) == "--source") {
        const QFileInfo file(QString::fromLocal8Bit(argv[2]));
        return Write(file.absolutePath(), file.fileName(), Source()) ? 0 : 1;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        if (side < 16 || side > 1024) {
            std::fprintf(stderr, "marquell-icon: %s is not a side from 16 to 1024 pixels\n", argv[i]);
            return 2;
        }
        const QString folder = QString("%1/%2x%2/apps").arg(root).arg(side);
        const QImage image = StatusIcon::Render(side, kColour, kGlyphColour);
        if (!QDir().mkpath(folder) || !image.save(folder + "/marquell.png")) {
            std::fprintf(stderr, "marquell-icon: cannot write %s/marquell.png\n", folder.toLocal8Bit().constData());
            return 1;
        }
    }
    return Write(root + "/scalable/apps", "marquell.svg", Svg()) ? 0 : 1;
}
