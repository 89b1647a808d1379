#pragma once
// The state of a grid's PDF export between its pages: the settings of the
// last export (PdfInfo.h) and the row the next page starts at (its fraction:
// the part of that row printed on earlier pages), with the painting of one
// page from there. The view lays the document out and writes it (ViewPdf.cpp);
// the pages are printed by the view's printing, reached through
// PdfExportHost. Main thread only.

#include "grid/view/PdfInfo.h"

namespace fw {
class Graphics;
}  // namespace fw

namespace ZarvoDataView::Internal {

struct PrintRequest;

// What the export asks of its view.
class PdfExportHost {
public:
    virtual ~PdfExportHost() = default;
    // Whether the grid shows its heading (then printed on the first page).
    virtual bool PdfHasHeading() const = 0;
    // Prints one page as the request says; answers the row the next page
    // starts at.
    virtual double PdfPrintPage(fw::Graphics& g, const PrintRequest& request) = 0;
};

class PdfExport {
public:
    explicit PdfExport(PdfExportHost& host) : host_(host) {}

    // The last export's settings (a new default record when there are none).
    PDF_Info_KRMRef Settings();
    // An export with `settings` begins (none: the defaults, made when read).
    void Begin(const PDF_Info_KRMRef& settings) { settings_ = settings; }
    // Its pages start again at the first row.
    void StartPages() { nextRow_ = 0; }
    // Paints the next page into `g` and moves the next row on.
    void PaintNextPage(fw::Graphics& g);
    // The row the next page starts at.
    double NextRow() const { return nextRow_; }

private:
    PdfExportHost& host_;
    PDF_Info_KRMRef settings_;
    double nextRow_ = 0;
};

}  // namespace ZarvoDataView::Internal
