// One page of a grid's PDF export (PdfExport.h).

#include "grid/view/PdfExport.h"

#include <memory>

#include "grid/view/GridPaintTypes.h"
#include "platform/draw/Graphics.h"

namespace ZarvoDataView::Internal {

PDF_Info_KRMRef PdfExport::Settings() {
    // The default record is stored, not just returned, so every page of one export reads the same
    // settings object.
    if (!settings_) settings_ = std::make_shared<PDF_Info_KRM>();
    return settings_;
}

void PdfExport::PaintNextPage(fw::Graphics& g) {
    const PDF_Info_KRMRef info = Settings();
    // Exactly 0 means nothing is printed yet; a first row split at 0.5 gets no second heading.
    // DrawHeaderOnEveryPage asks for one even when the grid shows none.
    const bool heading = (host_.PdfHasHeading() && nextRow_ == 0) || info->DrawHeaderOnEveryPage;
    g.SetScaleX(1);
    g.SetScaleY(1);
    // Pages must be painted in order: an answer of 41.25 resumes a quarter into row 41.
    nextRow_ = host_.PdfPrintPage(g, {.startRow = nextRow_,
                                      .columns = info->Columns,
                                      .widths = info->Widths,
                                      .drawHeader = heading,
                                      .drawBackground = info->DrawBackground,
                                      .exposeAllText = info->ExposeAllText,
                                      .pageWidth = info->Width,
                                      .pageHeight = info->Height});
}

}  // namespace ZarvoDataView::Internal
