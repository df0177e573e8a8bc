#include "import/VariableAsciiWizard.h"

#include <algorithm>
#include <cstdio>

namespace import {

bool LayoutComplete(const VariableAsciiSettings& s)
{
    const std::size_t n =
        std::min(s.roles.size(), static_cast<std::size_t>(std::max(0, s.fieldCount)));
    const auto begin = s.roles.begin(), end = s.roles.begin() + static_cast<std::ptrdiff_t>(n);
    return std::find(begin, end, role::kEasting) != end &&
           std::find(begin, end, role::kNorthing) != end;
}

WizardStep NextWizardStep(WizardStep step, WizardButton button, VariableAsciiSettings& s)
{
    if (button == WizardButton::Cancel) return WizardStep::Cancelled;
    // Finish before Step 3 ends the wizard when every field already has its
    // role (a retrieved format, or a visit of Step 3 before).
    auto finishEarly = [&] {
        if (button != WizardButton::Finish || !LayoutComplete(s)) return false;
        s.FitRoles();
        if (s.dataType == kFixedWidth) s.FitColumns();
        return true;
    };
    switch (step) {
    case WizardStep::Step1:
        if (button == WizardButton::Back) return WizardStep::Step1;
        return finishEarly() ? WizardStep::Finished : WizardStep::Step2;
    case WizardStep::Step2:
        if (button == WizardButton::Back) return WizardStep::Step1;
        if (finishEarly()) return WizardStep::Finished;
        s.FitRoles();
        if (s.dataType == kFixedWidth) s.FitColumns();
        return WizardStep::Step3;
    case WizardStep::Step3:
        if (button == WizardButton::Back) return WizardStep::Step2;
        if (button == WizardButton::Finish) return WizardStep::Finished;
        return WizardStep::Step3;
    default:
        return step;
    }
}

std::vector<std::string> Step1Preview(const std::vector<std::string>& preview)
{
    std::vector<std::string> out;
    out.reserve(preview.size());
    char prefix[32];
    for (std::size_t i = 0; i < preview.size(); ++i) {
        std::snprintf(prefix, sizeof prefix, "Row %ld:  ", static_cast<long>(i + 1));
        out.push_back(prefix + preview[i]);
    }
    return out;
}

std::vector<std::string> FromStartRow(const std::vector<std::string>& preview, int startRow)
{
    const std::size_t skip = static_cast<std::size_t>(std::clamp(startRow, 1, kMaxStartRow) - 1);
    if (skip >= preview.size()) return {};
    return std::vector<std::string>(preview.begin() + static_cast<std::ptrdiff_t>(skip),
                                    preview.end());
}

std::vector<std::string> Step2bColumnList(const std::vector<std::int16_t>& columns)
{
    std::vector<std::string> out;
    if (columns.empty()) return out;
    const std::size_t n = columns.size() - 1;
    char line[64];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "Field %2d starts in column\t%d", static_cast<int>(i + 1),
                      columns[i]);
        out.push_back(line);
    }
    std::snprintf(line, sizeof line, "Field %2d finishes in column\t%d", static_cast<int>(n),
                  columns[n]);
    out.push_back(line);
    return out;
}

std::vector<std::string> Step2bRulers(const std::vector<std::int16_t>& columns)
{
    std::string numbers(251, ' ');
    for (int k = 1; k <= 25; ++k) {
        const std::string digits = std::to_string(k);
        const std::size_t at = static_cast<std::size_t>(10 * k - 1);
        for (std::size_t d = 0; d < digits.size() && at + d < numbers.size(); ++d)
            numbers[at + d] = digits[d];
    }
    std::string units;
    for (int k = 0; k < 25; ++k) units += "1234567890";
    std::string carets(250, '_');
    for (std::int16_t c : columns)
        if (c >= 1 && c <= 250) carets[static_cast<std::size_t>(c) - 1] = '^';
    return {numbers, units, carets};
}

std::vector<std::string> Step2bPreview(const std::vector<std::string>& preview,
                                       const VariableAsciiSettings& s)
{
    std::vector<std::string> out = Step2bRulers(s.columns);
    for (auto& line : FromStartRow(preview, s.startRow)) out.push_back(line);
    return out;
}

std::vector<std::string> Step2cPreview(const std::vector<std::string>& preview,
                                       const VariableAsciiSettings& s)
{
    std::vector<std::string> out;
    const int rows = std::clamp(s.fieldCount, 1, kMaxFields);
    char prefix[48];
    long k = 0;
    for (auto& line : FromStartRow(preview, s.startRow)) {
        std::snprintf(prefix, sizeof prefix, "Field %ld of %d) ", k % rows + 1, rows);
        out.push_back(prefix + line);
        ++k;
    }
    return out;
}

std::vector<std::string> Step3FieldList(const VariableAsciiSettings& s)
{
    std::vector<std::string> out;
    char prefix[32];
    for (std::size_t i = 0; i < s.roles.size(); ++i) {
        std::snprintf(prefix, sizeof prefix, "Field %2d\t", static_cast<int>(i + 1));
        out.push_back(prefix + RoleName(s.roles[i], s.latLong));
    }
    return out;
}

std::vector<std::string> Step3Preview(const std::vector<std::string>& preview,
                                      const VariableAsciiSettings& s)
{
    std::vector<std::string> out;
    const auto lines = FromStartRow(preview, s.startRow);
    if (s.dataType == kOnePerLine) {
        const std::size_t rows = std::max<std::size_t>(s.roles.size(), 1);
        for (std::size_t k = 0; k < lines.size(); ++k)
            out.push_back(RolePrefix(s.roles.empty() ? role::kSkip : s.roles[k % rows]) + lines[k]);
        return out;
    }
    const std::string joint =
        s.dataType == kFixedWidth ? std::string("   ") : std::string(1, s.DelimiterChar());
    std::string header;
    for (std::size_t i = 0; i < s.roles.size(); ++i) {
        if (i) header += joint;
        header += RoleName(s.roles[i], s.latLong);
    }
    out.push_back(header);
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

int AssignRole(VariableAsciiSettings& s, int selected, char r)
{
    if (s.roles.empty()) return 0;
    const int n = static_cast<int>(s.roles.size());
    selected = std::clamp(selected, 0, n - 1);
    s.roles[static_cast<std::size_t>(selected)] = r;
    return (selected + 1) % n;
}

}  // namespace import
