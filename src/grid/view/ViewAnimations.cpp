/*
 * Turns the elapsed time of an animation into its progress with two stateless curves, each built
 * from two mirrored halves that meet at 0.5 halfway through the duration.
 */
#include "grid/view/ViewAnimations.h"

namespace ZarvoDataView::Internal {

double ViewAnimations::Calculate_EaseInOut(double elapsed, double duration) {
    // An animation of no duration has ended.
    if (!(duration > 0)) return 1;
    double x = elapsed / (duration / 2);
    double result = 0;
    if (x < 1) {
        result = 0.5 * x * x * x * x;
    } else {
        // The second half counts from -1 up to 0: 75 of 100 gives x = 1.5, then -0.5, and a result
        // of 0.96875.
        x -= 2;
        result = -0.5 * (x * x * x * x - 2);
    }
    if (result < 0 || result > 1) result = 1;
    return result;
}

double ViewAnimations::Calculate_EaseInOutShort(double elapsed, double duration) {
    if (!(duration > 0)) return 1;
    const double u = elapsed / (duration / 2);
    double result = u < 1 ? 0.5 * u * u : 1 - 0.5 * (u - 2) * (u - 2);
    if (result < 0 || result > 1) result = 1;
    return result;
}

}  // namespace ZarvoDataView::Internal
