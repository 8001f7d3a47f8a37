// The wizard in Chinese (PRC) at 96 and 144 DPI (WizardPages.h); screenshots
// in bin/screenshots. The build runs this program under a zh_CN locale,
// which under Wine makes Chinese (PRC) the system language.
#include "tests/integration/WizardPages.h"

namespace {

const PageLanguage ChinesePrc{"zh_cn", 0, true};

TEST_F(WizardPages, ChinesePagesAt96And144Dpi)
{
    ASSERT_EQ(0x0804, GetSystemDefaultLangID()) << "not started under a zh_CN locale";
    PageMeasures at96, at144;
    {
        SCOPED_TRACE("96 DPI");
        takePages(ChinesePrc, 96, at96);
    }
    {
        SCOPED_TRACE("144 DPI");
        takePages(ChinesePrc, 144, at144);
    }
    expectScaledByHalf(at96, at144);
}

} // namespace
