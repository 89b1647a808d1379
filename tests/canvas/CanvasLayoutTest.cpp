#include <gtest/gtest.h>

#include "canvas/ZarvoScrollingCanvas.h"

TEST(CanvasConstruction, HasTheDocumentedDefaults) {
    auto c = std::make_shared<ZarvoScrollingCanvas>();
    EXPECT_EQ(c->Width(), 0);
    EXPECT_EQ(c->ScrollBarSize(), 10);
}
