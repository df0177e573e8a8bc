// COIN-OR CLP's simplex on a model lp_solve has read from an LP file.
//
// lp_solve reads the model file (so its LP format is read exactly as before)
// and CLP solves the rows, bounds and objective handed over from it. The
// answers take lp_solve's forms: its result codes, the column values in its
// column order, its objective. CLP has no integer, semi-continuous or SOS
// columns here; such a model stays with lp_solve (`CClpSolve::Fits`).
//
// The dual simplex solves most of the program's models fastest. A plane
// model is the exception: its offset (and free slope) columns stand in every
// point row, and the dual then takes an iteration per point row, each costing
// in proportion to the rows, where the primal simplex takes fewer and cheaper
// ones (a plane of fixed slopes over 20,000 points: about 5 s against 25 s;
// with free slopes about 1 min against several). So a model with a column in
// nearly every row (`kPrimalColumnShare`) is solved by the primal simplex;
// hinged planes (each section's columns in its own rows only), the constrained
// sections and the outlet channels stay with the dual, which is the faster
// there (bench/lp_solvers.cpp).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _lprec;
class ClpSimplex;
class CoinMessageHandler;

namespace core {

struct ClpHooks {
    // After each iteration; false stops the solve (lp_solve's user abort).
    std::function<bool(long long iterations, double objective)> progress;
    // A line of CLP's log.
    std::function<void(const std::string& line)> log;
};

// The share of the rows a column must stand in for the primal simplex.
inline constexpr double kPrimalColumnShare = 0.9;

class CClpSolve {
public:
    // The model is a pure linear programme CLP can take over.
    static bool Fits(_lprec* lp);

    // Copies the rows, column bounds and objective of `lp` (which must fit).
    explicit CClpSolve(_lprec* lp);
    ~CClpSolve();
    CClpSolve(const CClpSolve&) = delete;
    CClpSolve& operator=(const CClpSolve&) = delete;

    // Solves the model and answers what lp_solve's solve would: 0 optimal,
    // 2 infeasible, 3 unbounded, 6 stopped by `hooks.progress`, 25 a
    // solution whose unscaled rows or columns are out of tolerance, 5 any
    // other failure.
    int Solve(ClpHooks hooks);

    // After an optimal solve: the objective as lp_solve tells it (its
    // constant included) and the column values in lp_solve's order, with
    // room for the column count plus one (as get_variables fills them).
    double Objective() const { return m_objective; }
    const std::vector<double>& Values() const { return m_values; }
    long long Iterations() const { return m_iterations; }
    // The primal simplex solves this model (else the dual does).
    bool UsesPrimal() const { return m_primal; }

private:
    ClpHooks m_hooks;  // what the handlers CLP holds call
    bool m_stopped = false;
    std::unique_ptr<CoinMessageHandler> m_log;
    std::unique_ptr<ClpSimplex> m_clp;
    std::vector<double> m_cost;  // lp_solve's objective row, its own sign
    double m_constant = 0.0;
    double m_objective = 0.0;
    long long m_iterations = 0;
    bool m_primal = false;
    std::vector<double> m_values;
};

}  // namespace core
