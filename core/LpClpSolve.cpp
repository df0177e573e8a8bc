#include "core/LpClpSolve.h"

#include <algorithm>
#include <cstring>

#include <lp_lib.h>

#include <coin/ClpEventHandler.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/ClpSolve.hpp>
#include <coin/CoinMessageHandler.hpp>

namespace core {

namespace {

// Hands CLP's log lines to the run.
class LogLines : public CoinMessageHandler {
public:
    explicit LogLines(const ClpHooks& hooks) : m_hooks(hooks) {}
    LogLines(const LogLines&) = default;
    CoinMessageHandler* clone() const override { return new LogLines(*this); }
    int print() override
    {
        if (m_hooks.log) m_hooks.log(messageBuffer());
        return 0;
    }

private:
    const ClpHooks& m_hooks;
};

// Tells the run of each iteration and stops the solve when it says so. CLP
// keeps a copy of its own (and hands copies to a presolved model), so the
// stop is remembered through a flag that every copy shares.
class IterationEvents : public ClpEventHandler {
public:
    IterationEvents(const ClpHooks& hooks, bool* stopped) : m_hooks(hooks), m_stopped(stopped) {}
    IterationEvents(const IterationEvents&) = default;
    ClpEventHandler* clone() const override { return new IterationEvents(*this); }
    int event(Event whichEvent) override
    {
        if (whichEvent != endOfIteration || !m_hooks.progress) return -1;
        if (m_hooks.progress(model_->numberIterations(), model_->objectiveValue())) return -1;
        *m_stopped = true;
        return 0;  // CLP ends with status 5, stopped by the event handler
    }

private:
    const ClpHooks& m_hooks;
    bool* m_stopped;
};

}  // namespace

bool CClpSolve::Fits(lprec* lp)
{
    const int columns = get_Ncolumns(lp);
    for (int j = 1; j <= columns; ++j)
        if (is_int(lp, j) || is_semicont(lp, j) || is_SOS_var(lp, j)) return false;
    return columns > 0;
}

CClpSolve::CClpSolve(lprec* lp)
    : m_log(std::make_unique<LogLines>(m_hooks)), m_clp(std::make_unique<ClpSimplex>())
{
    // CLP keeps the log handler (it is ours to delete) and a copy of the
    // event handler; both call the hooks of the solve going.
    m_clp->passInMessageHandler(m_log.get());
    m_clp->setLogLevel(1);
    IterationEvents events(m_hooks, &m_stopped);
    m_clp->passInEventHandler(&events);

    const int rows = get_Nrows(lp), columns = get_Ncolumns(lp);
    const double infinity = get_infinite(lp);
    auto bound = [infinity](double v) {
        return v >= infinity ? COIN_DBL_MAX : v <= -infinity ? -COIN_DBL_MAX : v;
    };
    std::vector<CoinBigIndex> start(1, 0);
    std::vector<int> index;
    std::vector<double> value;
    const auto n = static_cast<std::size_t>(columns);
    m_cost.assign(n, 0.0);
    std::vector<double> columnLow(n), columnHigh(n);
    std::vector<double> column(static_cast<std::size_t>(rows) + 1);
    std::vector<int> rowOf(column.size());
    index.reserve(static_cast<std::size_t>(get_nonzeros(lp)));
    value.reserve(index.capacity());
    int longest = 0;  // the most rows a column stands in
    for (int j = 1; j <= columns; ++j) {
        const int count = get_columnex(lp, j, column.data(), rowOf.data());
        for (int k = 0; k < count; ++k) {
            if (rowOf[k] == 0) {
                m_cost[j - 1] = column[k];
            } else {
                index.push_back(rowOf[k] - 1);
                value.push_back(column[k]);
            }
        }
        longest = std::max(longest,
                           static_cast<int>(index.size() - static_cast<std::size_t>(start.back())));
        start.push_back(static_cast<CoinBigIndex>(index.size()));
        columnLow[j - 1] = bound(get_lowbo(lp, j));
        columnHigh[j - 1] = bound(get_upbo(lp, j));
    }
    std::vector<double> rowLow(static_cast<std::size_t>(rows)), rowHigh(rowLow.size());
    for (int i = 1; i <= rows; ++i) {
        // A row's range is the width between its two sides.
        const double rh = get_rh(lp, i), range = get_rh_range(lp, i);
        double low = -COIN_DBL_MAX, high = COIN_DBL_MAX;
        switch (get_constr_type(lp, i)) {
        case EQ:
            low = high = rh;
            break;
        case LE:
            high = rh;
            if (range < infinity) low = rh - range;
            break;
        case GE:
            low = rh;
            if (range < infinity) high = rh + range;
            break;
        default:
            break;
        }
        rowLow[i - 1] = bound(low);
        rowHigh[i - 1] = bound(high);
    }
    m_primal = rows > 0 && longest >= kPrimalColumnShare * rows;
    m_constant = get_rh(lp, 0);
    m_clp->loadProblem(columns, rows, start.data(), index.data(), value.data(), columnLow.data(),
                       columnHigh.data(), m_cost.data(), rowLow.data(), rowHigh.data());
    m_clp->setOptimizationDirection(is_maxim(lp) ? -1.0 : 1.0);
}

CClpSolve::~CClpSolve() = default;

int CClpSolve::Solve(ClpHooks hooks)
{
    m_hooks = std::move(hooks);
    m_stopped = false;
    ClpSolve how;  // presolve, then the dual simplex or the primal
    if (m_primal) how.setSolveType(ClpSolve::usePrimal);
    m_clp->initialSolve(how);
    m_iterations = m_clp->numberIterations();
    // Optimal in the scaled model but a little off in the model as written
    // (a grading model's coordinates and heights span several magnitudes):
    // the primal simplex goes on unscaled from the basis reached, which
    // takes it a few iterations to a clean optimum.
    if (!m_stopped && m_clp->status() == 0 && m_clp->secondaryStatus() >= 2 &&
        m_clp->secondaryStatus() <= 4) {
        m_clp->scaling(0);
        m_clp->primal(1);
        m_iterations += m_clp->numberIterations();
    }
    const int status = m_clp->status(), secondary = m_clp->secondaryStatus();

    m_values.clear();
    if (m_stopped || status == 5) return USERABORT;
    if (status == 1) return INFEASIBLE;
    if (status == 2) return UNBOUNDED;
    if (status != 0) return NUMFAILURE;
    // Still off after the clean-up.
    if (secondary >= 2 && secondary <= 4) return ACCURACYERROR;
    const double* x = m_clp->primalColumnSolution();
    const int columns = m_clp->numberColumns();
    m_values.assign(x, x + columns);
    m_values.push_back(0.0);
    m_objective = m_constant;
    for (int j = 0; j < columns; ++j) m_objective += m_cost[static_cast<std::size_t>(j)] * x[j];
    return OPTIMAL;
}

}  // namespace core
