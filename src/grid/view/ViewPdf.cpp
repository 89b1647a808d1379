// Saving a grid as a PDF document: the pages are laid out by the printing
// (ViewPrint.cpp) onto the pages of a QPdfWriter, one tall page or a run of
// pages, and the document is written to its file only once it is whole.

#include <QBuffer>
#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/PdfExport.h"
#include "grid/view/ViewHosts.h"
#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr std::int64_t kLetterWidth = 612;
constexpr std::int64_t kLetterHeight = 792;

// A text as a PDF string: UTF-16 big-endian with its byte order mark, in hex.
QByteArray PdfText(const std::string& text) {
    QByteArray out = "<FEFF";
    for (const QChar ch : QString::fromStdString(text)) out += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0');
    out += '>';
    return out;
}

// The integer that follows `key` in `text` from `from` on; nothing when the
// key is not there.
std::optional<std::int64_t> NumberAfter(const QByteArray& text, const QByteArray& key, qsizetype from) {
    const qsizetype at = text.indexOf(key, from);
    if (at < 0) return std::nullopt;
    qsizetype i = at + key.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
    qsizetype end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == i) return std::nullopt;
    return text.mid(i, end - i).toLongLong();
}

// Adds the document information (title, author, subject, creator) to a
// finished PDF as an update at its end: a new information dictionary, its
// cross-reference section and a trailer pointing back to the original one.
void AddDocumentInfo(QByteArray& pdf, const PDF_Info_KRM& info) {
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    const std::optional<std::int64_t> size = trailer < 0 ? std::nullopt : NumberAfter(pdf, "/Size", trailer);
    const std::optional<std::int64_t> previous =
        startxref < 0 ? std::nullopt : NumberAfter(pdf, "startxref", startxref);
    const qsizetype root = trailer < 0 ? -1 : pdf.indexOf("/Root", trailer);
    const qsizetype rootEnd = root < 0 ? -1 : pdf.indexOf('R', root + 5);
    if (!size || !previous || rootEnd < 0) {
        throw fw::IOException("The PDF document could not be completed: its trailer is not readable");
    }
    const QByteArray rootRef = pdf.mid(root + 5, rootEnd + 1 - (root + 5)).trimmed();
    if (!pdf.endsWith('\n')) pdf += '\n';

    const std::int64_t object = *size;
    const qsizetype objectOffset = pdf.size();
    pdf += QByteArray::number(object) + " 0 obj\n<<\n/Title " + PdfText(info.Title) + "\n/Author " +
           PdfText(info.Author) + "\n/Subject " + PdfText(info.Subject) + "\n/Creator " + PdfText(info.Creator) +
           "\n>>\nendobj\n";
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(object) + " 1\n" +
           QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + rootRef + "\n/Info " +
           QByteArray::number(object) + " 0 R\n/Prev " + QByteArray::number(*previous) + "\n>>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
}

}  // namespace

// ---- PdfExportHost ----

bool DataViewInternals::Hosts::PdfHasHeading() const { return view.iHasHeading(); }

double DataViewInternals::Hosts::PdfPrintPage(fw::Graphics& g, const PrintRequest& request) {
    return view.iPrintPage(g, request);
}

// Writes the rows to a PDF file at `path` as `info` says (and fills in what it
// settled there): the file is replaced only once the whole document is
// written. True when written; a file that cannot be written or a page too
// small for a row raises fw::IOException or fw::InvalidArgumentException and
// leaves an existing file as it was.
bool DataViewInternals::iSaveAsPDF(const std::string& path, const PDF_Info_KRMRef& given) {
    d_->pdf_->Begin(given);
    if (!given) throw fw::NilObjectException("No settings were given for the PDF export");
    PDF_Info_KRM& info = *given;

    // Columns, page size and widths, kept in the record.
    if (info.Columns.empty()) {
        const std::int64_t n = iColumnCount();
        for (std::int64_t c = 0; c < n; ++c)
            if (!iColumnHidden(OwnerColumn(c))) info.Columns.push_back(c);
    }
    bool letter = false;
    if (info.SinglePage) {
        if (info.Width < 1) info.Width = Width();
        // A grid never laid out has no width: a letter page's width.
        if (info.Width < 1) info.Width = kLetterWidth;
        info.Height = iPrintHeight(info.ExposeAllText, info.Columns, info.Width);
    } else if (info.Width < 1 || info.Height < 1) {
        info.Width = kLetterWidth;
        info.Height = kLetterHeight;
        letter = true;
    }
    if (info.Height == 0) info.Height = kLetterHeight;
    if (info.Widths.empty()) {
        std::vector<std::int64_t> display;
        display.reserve(info.Columns.size());
        for (std::int64_t c : info.Columns) display.push_back(d_->columns_->mapColumn(OwnerColumn(c)).value);
        info.Widths = Calculate_ColumnWidths(display, info.Width);
    }
    const std::int64_t pageWidth = info.Width;
    const std::int64_t pageHeight = info.Height;
    if (!letter) info.Height = 0;

    // The pages, into memory.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setTitle(QString::fromStdString(info.Title));
        writer.setCreator(QString::fromStdString(info.Creator));
        const QPageSize size(QSizeF(static_cast<double>(pageWidth), static_cast<double>(pageHeight)),
                             QPageSize::Point, QString(), QPageSize::ExactMatch);
        writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer)) throw fw::IOException("The PDF document could not be started");
        fw::Graphics g(&painter, static_cast<double>(pageWidth), static_cast<double>(pageHeight));
        d_->pdf_->StartPages();
        const std::int64_t count = iListCount();
        // A page that prints nothing of a row would be followed by the same
        // page again: the export ends there (after the painting is closed).
        const auto paint = [&] {
            const double before = d_->pdf_->NextRow();
            d_->pdf_->PaintNextPage(g);
            return count == 0 || d_->pdf_->NextRow() > before;
        };
        bool progressing = paint();
        while (progressing && d_->pdf_->NextRow() < static_cast<double>(count)) {
            writer.newPage();
            progressing = paint();
        }
        painter.end();
        if (!progressing) {
            throw fw::InvalidArgumentException("The PDF page of " + std::to_string(pageWidth) + " x " +
                                               std::to_string(pageHeight) +
                                               " points has no room for a row below the heading");
        }
    }
    AddDocumentInfo(pdf, info);

    // The file: written beside its final name, then put in its place.
    const QString target = QString::fromStdString(path);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        throw fw::IOException("The PDF file " + path + " could not be written: " + file.errorString().toStdString());
    }
    if (file.write(pdf) != pdf.size() || !file.commit()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        throw fw::IOException("The PDF file " + path + " could not be written: " + reason);
    }
    return true;
}

}  // namespace ZarvoDataView::Internal
