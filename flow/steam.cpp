/*
 * Computes steam properties in double precision from the IF97 formulation named in the header.
 * SaturationTemperature solves the region 4 boundary for temperature, and SteamSpecificVolume sums
 * the region 2 residual series. SteamConditionFulfilled compares a temperature with saturation
 * less a margin. SteamDensity chains these: it converts bar and degrees Celsius to MPa and K,
 * returns the default result for states that fail the condition or give a non-positive or
 * non-finite volume, and otherwise returns the reciprocal volume with fulfilled set.
 */
#include "flow/steam.h"

#include <cmath>

namespace flow {
namespace {

// Pressures above this have no saturation temperature, so SaturationTemperature returns NaN for
// them.
constexpr double kCriticalPressureMpa = 22.064;
constexpr double kSpecificGasConstant = 0.461526;  // kJ/(kg K)
constexpr double kSuperheatMargin = 10.0;          // K below saturation

// Region 4, backward equation T(p).
constexpr double kN[10] = {
    0.11670521452767e4,  -0.72421316703206e6, -0.17073846940092e2, 0.12020824702470e5,
    -0.32325550322333e7, 0.14915108613530e2,  -0.48232657361591e4, 0.40511340542057e6,
    -0.23855557567849,   0.65017534844798e3,
};

// Region 2, residual part of the dimensionless Gibbs free energy.
struct ResidualTerm {
  int i;
  int j;
  double n;
};

constexpr ResidualTerm kRegion2Residual[43] = {
    {1, 0, -0.17731742473213e-2},   {1, 1, -0.17834862292358e-1},
    {1, 2, -0.45996013696365e-1},   {1, 3, -0.57581259083432e-1},
    {1, 6, -0.50325278727930e-1},   {2, 1, -0.33032641670203e-4},
    {2, 2, -0.18948987516315e-3},   {2, 4, -0.39392777243355e-2},
    {2, 7, -0.43797295650573e-1},   {2, 36, -0.26674547914087e-4},
    {3, 0, 0.20481737692309e-7},    {3, 1, 0.43870667284435e-6},
    {3, 3, -0.32277677238570e-4},   {3, 6, -0.15033924542148e-2},
    {3, 35, -0.40668253562649e-1},  {4, 1, -0.78847309559367e-9},
    {4, 2, 0.12790717852285e-7},    {4, 3, 0.48225372718507e-6},
    {5, 7, 0.22922076337661e-5},    {6, 3, -0.16714766451061e-10},
    {6, 16, -0.21171472321355e-2},  {6, 35, -0.23895741934104e2},
    {7, 0, -0.59059564324270e-17},  {7, 11, -0.12621808899101e-5},
    {7, 25, -0.38946842435739e-1},  {8, 8, 0.11256211360459e-10},
    {8, 36, -0.82311340897998e1},   {9, 13, 0.19809712802088e-7},
    {10, 4, 0.10406965210174e-18},  {10, 10, -0.10234747095929e-12},
    {10, 14, -0.10018179379511e-8}, {16, 29, -0.80882908646985e-10},
    {16, 50, 0.10693031879409},     {18, 57, -0.33662250574171},
    {20, 20, 0.89185845355421e-24}, {20, 35, 0.30629316876232e-12},
    {20, 48, -0.42002467698208e-5}, {21, 21, -0.59056029685639e-25},
    {22, 53, 0.37826947613457e-5},  {23, 39, -0.12768608934681e-14},
    {24, 26, 0.73087610595061e-28}, {24, 40, 0.55414715350778e-16},
    {24, 58, -0.94369707241210e-6},
};

}  // namespace

double SaturationTemperature(double p) {
  // The negated comparison also sends NaN pressures to the NaN result.
  if (!(p > 0.0) || p > kCriticalPressureMpa) return std::nan("");
  // Works in beta, the fourth root of p in MPa, and solves two quadratics: one in beta for d, then
  // one in d for the temperature.
  const double beta = std::pow(p, 0.25);
  const double beta2 = beta * beta;
  const double e = beta2 + kN[2] * beta + kN[5];
  const double f = kN[0] * beta2 + kN[3] * beta + kN[6];
  const double g = kN[1] * beta2 + kN[4] * beta + kN[7];
  const double d = 2.0 * g / (-f - std::sqrt(f * f - 4.0 * e * g));
  const double n10_d = kN[9] + d;
  return (n10_d - std::sqrt(n10_d * n10_d - 4.0 * (kN[8] + kN[9] * d))) / 2.0;
}

double SteamSpecificVolume(double p, double t) {
  const double pi = p;
  // tau is 540 K over T, and the series expands in powers of pi and tau - 0.5.
  const double tau = 540.0 / t;
  double gamma_pi = 0.0;
  for (const ResidualTerm& term : kRegion2Residual) {
    gamma_pi += term.n * term.i * std::pow(pi, term.i - 1) * std::pow(tau - 0.5, term.j);
  }
  // v = R T (1 + pi gamma_pi) / p; multiplying p by 1000 turns MPa into kPa, so kJ/(kg K) times K
  // over kPa gives m3/kg.
  return kSpecificGasConstant * t * (1.0 + pi * gamma_pi) / (p * 1000.0);
}

bool SteamConditionFulfilled(double p, double t) {
  // Example at 7 bar (0.7 MPa): saturation is near 438 K, so 423.15 K (150 C) fails and 443.15 K
  // (170 C) passes.
  const double ts = SaturationTemperature(p);
  return t > ts - kSuperheatMargin;  // false for NaN
}

SteamDensityResult SteamDensity(float pp_bar, float tp_celsius) {
  SteamDensityResult r;
  const double p = pp_bar / 10.0f;
  const double t = tp_celsius + 273.15f;
  // A failed condition returns the default result: fulfilled false and density 0.
  if (!SteamConditionFulfilled(p, t)) return r;
  const double v = SteamSpecificVolume(p, t);
  if (!(v > 0.0) || !std::isfinite(v)) return r;
  r.fulfilled = true;
  r.density = static_cast<float>(1.0 / v);
  return r;
}

}  // namespace flow
