// Version parsing and comparison against an independent model: the input is
// two texts of 16-bit units (as Windows holds them), split at the first zero
// unit; each is parsed by the engine and by the model below, and their
// comparison must agree with the model's ordering of the four parts. The
// product-version form (one to four parts) is checked against the same model.
#include "fuzz/FuzzCheck.h"
#include "platform/ProductVersion.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Model {
    bool valid = false;
    uint32_t parts[4] = {};
};

// Spaces removed, "," read as ".", then exactly four (or, for a product
// version, one to four) non-empty runs of decimal digits; a run's value
// saturates at 2^31 - 1 and keeps its low 16 bits; missing runs are 0.
Model modelParse(const std::wstring& text, size_t minimumRuns)
{
    Model model;
    std::wstring clean;
    for (wchar_t c : text) {
        if (c == L' ') continue;
        clean += c == L',' ? L'.' : c;
    }
    std::vector<std::wstring> runs(1);
    for (wchar_t c : clean) {
        if (c == L'.')
            runs.emplace_back();
        else if (c >= L'0' && c <= L'9')
            runs.back() += c;
        else
            return model;
    }
    if (runs.size() < minimumRuns || runs.size() > 4) return model;
    for (const std::wstring& run : runs)
        if (run.empty()) return model;
    for (size_t i = 0; i < runs.size(); ++i) {
        uint64_t value = 0;
        for (wchar_t c : runs[i]) {
            value = value * 10 + uint64_t(c - L'0');
            if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
        }
        model.parts[i] = uint32_t(value) & 0xFFFF;
    }
    model.valid = true;
    return model;
}

int modelCompare(const Model& a, const Model& b)
{
    for (int i = 0; i < 4; ++i)
        if (a.parts[i] != b.parts[i]) return a.parts[i] < b.parts[i] ? -1 : 1;
    return 0;
}

Model checkParse(const std::wstring& text, ProductVersion* version, bool product)
{
    const Model model = modelParse(text, product ? 1 : 4);
    const int result =
        product ? parseProductVersion(text.c_str(), version) : parseVersion(text.c_str(), version);
    FUZZ_CHECK((result == 0) == model.valid);
    FUZZ_CHECK(result == 0 || result == -1);
    const uint32_t got[4] = {version->major, version->minor, version->build, version->revision};
    for (int i = 0; i < 4; ++i) FUZZ_CHECK(got[i] == (model.valid ? model.parts[i] : 0));
    return model;
}

Model checkOne(const std::wstring& text, ProductVersion* version)
{
    ProductVersion product;
    const Model shortForm = checkParse(text, &product, true);
    const Model model = checkParse(text, version, false);
    // A four-part text reads the same both ways.
    if (model.valid) FUZZ_CHECK(shortForm.valid && packVersion(product) == packVersion(*version));
    return model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    std::wstring texts[2];
    int which = 0;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const wchar_t unit = wchar_t(data[i] | (data[i + 1] << 8));
        if (unit == 0) {
            if (++which == 2) break;
            continue;
        }
        texts[which] += unit;
    }
    ProductVersion a, b;
    const Model ma = checkOne(texts[0], &a);
    const Model mb = checkOne(texts[1], &b);
    const int order = compareVersions(a, b);
    FUZZ_CHECK(order == modelCompare(ma, mb));
    FUZZ_CHECK(compareVersions(b, a) == -order);
    FUZZ_CHECK(compareVersions(a, a) == 0);
    FUZZ_CHECK((packVersion(a) == packVersion(b)) == (order == 0));
    FUZZ_CHECK(parseVersion(nullptr, &a) == -1);
    FUZZ_CHECK(parseProductVersion(nullptr, &a) == -1);
    return 0;
}
