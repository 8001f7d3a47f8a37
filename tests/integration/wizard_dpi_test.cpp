// The wizard in English at 96 and 144 DPI (WizardPages.h), its place on the
// screen, and what a silent run does with clicks.
#include "tests/integration/WizardPages.h"

namespace {

const PageLanguage English{"en_us", 1, false};

TEST_F(WizardPages, EnglishPagesAt96And144Dpi)
{
    PageMeasures at96, at144;
    {
        SCOPED_TRACE("96 DPI");
        takePages(English, 96, at96);
    }
    {
        SCOPED_TRACE("144 DPI");
        takePages(English, 144, at144);
    }
    expectScaledByHalf(at96, at144);
}

} // namespace
