/*
 * Keeps the raised reader flags and the distinct codes met, and runs the readers of the raised
 * flags one after another. Each run gets a context on the same job, file name and work arrays. The
 * summaries are folded into one, which stays Cancelled when no reader ran.
 */
#include "import/ImportWork.h"

#include <algorithm>

#include "import/ImportReader.h"

void CImportWork::AddCode(const std::string& code)
{
    if (m_Codes.size() >= kMaxCodes) return;
    if (std::find(m_Codes.begin(), m_Codes.end(), code) != m_Codes.end()) return;
    m_Codes.push_back(code);
}

bool CImportWork::AnyFlag() const
{
    return std::any_of(m_flags.begin(), m_flags.end(), [](std::uint8_t f) { return f != 0; });
}

void CImportWork::SetFlag(int flag, bool on)
{
    if (flag >= 0 && flag < static_cast<int>(m_flags.size()))
        m_flags[static_cast<std::size_t>(flag)] = on ? 1 : 0;
}

import::ImportSummary CImportWork::RunFlagged(platform::Prompt& prompt,
                                              platform::Progress& progress,
                                              import::ImportUi* ui){import::ImportSummary total;
total.status = import::ReadStatus::Cancelled;
bool any = false;
for (const auto& info : import::ReaderTable()) {
    if (!m_flags[static_cast<std::size_t>(info.flag)] || !m_pDoc) continue;
    import::ImportContext context{*m_pDoc, m_strFileName, true, *this, prompt, progress, ui, {}};
    import::ImportSummary one = import::RunReader(info.flag, context);
    // The first summary is taken whole, so its status replaces the initial Cancelled.
    if (!any) {
        total = one;
        any = true;
        continue;
    }
    // Several readers in one run: the counts add up, the best status wins.
    total.pointsAdded += one.pointsAdded;
    total.linesRead += one.linesRead;
    total.MergeSkipped(one);
    // Tested before the counts are added below: only while the total is still zero can this reader
    // hold the run's first repeated number.
    if (one.duplicateNumbers && !total.duplicateNumbers)
        total.firstDuplicateNumber = one.firstDuplicateNumber;
    total.duplicateNumbers += one.duplicateNumbers;
    if (one.status == import::ReadStatus::Imported) total.status = one.status;
}
return total;
}
