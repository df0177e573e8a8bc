// The current drain's cross-section settings, one setter each, as the
// Drainage Section dialog's "Design Section" hands them over.
#include "drains/Drains.h"

namespace drains {

// Lists the drains an operation should act on, in ascending index order. When none is marked as
// selected the current drain stands in, so the result is empty only when there is no current drain
// either.
std::vector<int> CDrains::GetSelectedIndices() const
{
    std::vector<int> indices;
    for (std::size_t i = 0; i < m_Drains.size(); ++i)
        if (m_Drains[i]->m_Selected) indices.push_back(static_cast<int>(i));
    if (indices.empty() && HasCurrent()) indices.push_back(m_Current);
    return indices;
}

// Generates one setter that stores its value in the current drain and silently does nothing when
// there is none. It neither checks the value nor recomputes sections, so a caller that wants the
// drawing to follow must rebuild the drain afterwards.
#define DRAIN_SETTER(Name, Type, Member)             \
    void CDrains::Set##Name(Type v)                  \
    {                                                \
        if (CDrain* d = GetCurrent()) d->Member = v; \
    }
// The method names are pasted together, so a text search for SetDrainWidth will not find its
// definition here; search for the part after Set. A batter's grade or width has two setters: the
// plain one here writes the value alone, while the Range one further down hands minimum, value and
// maximum to the drain together.
DRAIN_SETTER(DrainWidth, double, m_DrainWidth)
DRAIN_SETTER(LeftUpBatter, double, m_LeftUpBatter)
DRAIN_SETTER(LeftDownBatter, double, m_LeftDownBatter)
DRAIN_SETTER(LeftBatterWidth, double, m_LeftBatterWidth)
DRAIN_SETTER(RightUpBatter, double, m_RightUpBatter)
DRAIN_SETTER(RightDownBatter, double, m_RightDownBatter)
DRAIN_SETTER(RightBatterWidth, double, m_RightBatterWidth)
DRAIN_SETTER(DrainType, int, m_DrainType)
DRAIN_SETTER(LeftBatterType, int, m_LeftBatterType)
DRAIN_SETTER(RightBatterType, int, m_RightBatterType)
DRAIN_SETTER(LeftSideEnabled, bool, m_LeftEnabled)
DRAIN_SETTER(RightSideEnabled, bool, m_RightEnabled)
DRAIN_SETTER(LeftIntersectSurface, int, m_LeftIntersectSurface)
DRAIN_SETTER(RightIntersectSurface, int, m_RightIntersectSurface)
DRAIN_SETTER(LeftBankEnabled, bool, m_LeftBank)
DRAIN_SETTER(LeftBankTopWidth, double, m_LeftBankTopWidth)
DRAIN_SETTER(LeftBankGrade, double, m_LeftBankGrade)
DRAIN_SETTER(LeftBankHeight, double, m_LeftBankHeight)
DRAIN_SETTER(RightBankEnabled, bool, m_RightBank)
DRAIN_SETTER(RightBankTopWidth, double, m_RightBankTopWidth)
DRAIN_SETTER(RightBankGrade, double, m_RightBankGrade)
DRAIN_SETTER(RightBankHeight, double, m_RightBankHeight)
DRAIN_SETTER(LeftTableEnabled, bool, m_LeftTableEnabled)
DRAIN_SETTER(RightTableEnabled, bool, m_RightTableEnabled)
DRAIN_SETTER(LeftVariable, int, m_LeftVariable)
DRAIN_SETTER(RightVariable, int, m_RightVariable)
#undef DRAIN_SETTER

#define DRAIN_RANGE_SETTER(Name)                                            \
    void CDrains::Set##Name##Range(double min, double value, double max)    \
    {                                                                       \
        if (CDrain* d = GetCurrent()) d->Set##Name##Range(min, value, max); \
    }
DRAIN_RANGE_SETTER(LeftUpBatter)
DRAIN_RANGE_SETTER(LeftDownBatter)
DRAIN_RANGE_SETTER(RightUpBatter)
DRAIN_RANGE_SETTER(RightDownBatter)
DRAIN_RANGE_SETTER(LeftBatterWidth)
DRAIN_RANGE_SETTER(RightBatterWidth)
#undef DRAIN_RANGE_SETTER

}  // namespace drains
