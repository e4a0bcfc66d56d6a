// The power against MPFR, which rounds n^scale correctly by construction:
// every scroll bar scale for every count a world of the program has, typed
// scales, the cases only the exact way can decide, and whole scales.

#include "power.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "agenten.h"
#include "run_settings.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// MPFR's n^scale rounded to a double, ties to even, subnormals included.
double Judge(int n, double scale) {
  const mpfr_exp_t emin = mpfr_get_emin();
  const mpfr_exp_t emax = mpfr_get_emax();
  mpfr_set_emin(-1073);  // a double's range in MPFR's terms
  mpfr_set_emax(1024);
  mpfr_t result, base, exponent;
  mpfr_init2(result, 53);
  mpfr_init2(base, 64);
  mpfr_init2(exponent, 53);
  mpfr_set_si(base, n, MPFR_RNDN);
  mpfr_set_d(exponent, scale, MPFR_RNDN);
  const int inexact = mpfr_pow(result, base, exponent, MPFR_RNDN);
  mpfr_subnormalize(result, inexact, MPFR_RNDN);
  const double d = mpfr_get_d(result, MPFR_RNDN);
  mpfr_clears(result, base, exponent, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  return d;
}

/// n * n * ... * n from the left, each product rounded by MPFR.
double JudgeProduct(int n, int count) {
  mpfr_t product;
  mpfr_init2(product, 53);
  mpfr_set_d(product, 1.0, MPFR_RNDN);
  for (int i = 0; i < count; ++i) mpfr_mul_si(product, product, n, MPFR_RNDN);
  const double d = mpfr_get_d(product, MPFR_RNDN);
  mpfr_clear(product);
  return d;
}

std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

std::string Hex(double d) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", d);
  return text;
}

std::vector<double> BarScales() {
  const TSettingShape& bar = ShapeOf(TRunSetting::Scale);
  std::vector<double> scales;
  for (int p = bar.BarMin; p <= bar.BarMax; ++p)
    scales.push_back(ReadLabel(TRunSetting::Scale, bar.BarText(p)));
  return scales;
}

TEST(CountLog, IsWithinTwoToTheMinus100OfTheLog) {
  mpfr_t exact, ours;
  mpfr_inits2(256, exact, ours, static_cast<mpfr_ptr>(nullptr));
  std::mt19937 random(7);
  for (int i = 0; i < 80000; ++i) {
    const int n = i < 70000 ? 2 + i : static_cast<int>(2 + random() % 0x7ffffffdu);
    const TCountLog log = CountLog(n);
    mpfr_set_si(exact, n, MPFR_RNDN);
    mpfr_log(exact, exact, MPFR_RNDN);
    mpfr_set_d(ours, log.Hi, MPFR_RNDN);
    mpfr_add_d(ours, ours, log.Lo, MPFR_RNDN);
    mpfr_sub(ours, ours, exact, MPFR_RNDN);
    mpfr_div(ours, ours, exact, MPFR_RNDN);
    ASSERT_LE(std::fabs(mpfr_get_d(ours, MPFR_RNDN)), 0x1p-100) << n;
  }
  mpfr_clears(exact, ours, static_cast<mpfr_ptr>(nullptr));
}

// Every scroll bar scale times every count from 1 to 70 000, in slices the
// tests run side by side.
class EveryBarScale : public testing::TestWithParam<int> {};

constexpr int kSlices = 8;

TEST_P(EveryBarScale, EveryCountTo70000IsCorrectlyRounded) {
  const std::vector<double> all = BarScales();
  std::vector<double> scales;
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < all.size(); i += kSlices)
    scales.push_back(all[i]);
  int differences = 0;
  for (int n = 1; n <= 70000; ++n) {
    const TCountLog log = n > 1 ? CountLog(n) : TCountLog{};
    for (const double scale : scales) {
      const double ours =
          n > 1 && scale != std::trunc(scale) ? RoundedPower(n, scale, log) : ScalePower(n, scale);
      const double judge = Judge(n, scale);
      if (Bits(ours) != Bits(judge) && ++differences <= 10)
        ADD_FAILURE() << n << "^" << scale << ": " << Hex(ours) << ", not " << Hex(judge);
    }
    // The price's own entry point gives the same.
    if (n % 97 != 0) continue;
    for (const double scale : scales)
      ASSERT_EQ(Bits(ScalePower(n, scale)), Bits(Judge(n, scale))) << n << "^" << scale;
  }
  EXPECT_EQ(differences, 0);
}

INSTANTIATE_TEST_SUITE_P(Slices, EveryBarScale, testing::Range(0, kSlices));

// Scales as a user types them: 15 significant digits from 0.01 to 10, with
// counts up to 2^20.
TEST(RoundedPower, TypedScalesAreCorrectlyRounded) {
  std::mt19937_64 random(39);
  int differences = 0;
  for (int i = 0; i < 300000; ++i) {
    const auto digits = 100000000000000 + random() % 900000000000000;  // 15 digits
    const int decade = static_cast<int>(random() % 3) - 2;             // 0.0x, 0.x or x
    const double scale = std::stod(std::to_string(digits) + "e" + std::to_string(decade - 14));
    const int n = 1 + static_cast<int>(random() % (1u << 20));
    if (scale == std::trunc(scale)) continue;
    const double ours = ScalePower(n, scale);
    const double judge = Judge(n, scale);
    if (Bits(ours) != Bits(judge) && ++differences <= 10)
      ADD_FAILURE() << n << "^" << scale << ": " << Hex(ours) << ", not " << Hex(judge);
  }
  EXPECT_EQ(differences, 0);
}

// What the double-double way leaves to the exact one: values exactly between
// two doubles, exact results, the ends of the range, and counts and scales
// whose rounding the first way cannot tell. The exact way alone also holds
// on random pairs.
TEST(RoundedPower, CasesForTheExactWay) {
  const struct {
    int N;
    double Scale;
  } cases[] = {
      {81, 8.5},        {6561, 4.25},      {43046721, 2.125},  // 3^34, halfway: ties to even
      {25, 11.5},       {625, 5.75},       {49, 9.5},          // 5^23, 7^19: halfway
      {121, 8.5},       {81, 8.75},        {4, 0.5},           // 11^17, 3^35; 2
      {4, -0.5},        {9, -0.5},         {65536, 0.0625},    // 1/2, 1/3, 2
      {2, 1023.5},      {2, 1024.5},       {3, 646.1},         // near and past the largest
      {2, -1022.5},     {2, -1074.5},      {2, -1075.5},       // subnormal, the least, 0
      {4, -537.25},     {16, -268.75},     {1 << 30, 34.1},    // 2^-1074.5, 2^-1075, 2^1020
      {7, 123456789.5}, {7, -123456789.5}, {2, 1e-300},        // huge and tiny scales
      {1847, 1.174},    {517, 1.234},      {2, 0.5},           // where the C library is off
  };
  for (const auto& c : cases)
    EXPECT_EQ(Hex(ScalePower(c.N, c.Scale)), Hex(Judge(c.N, c.Scale))) << c.N << "^" << c.Scale;

  std::mt19937_64 random(5);
  for (int i = 0; i < 3000; ++i) {
    const int n = 2 + static_cast<int>(random() % 70000);
    const double scale = 0.98 + static_cast<double>(random() % 1000000) * 3.2e-7;
    EXPECT_EQ(Hex(ExactRoundedPower(n, scale)), Hex(Judge(n, scale))) << n << "^" << scale;
  }
  // The near-ties among the bar's scales that the first way hands over.
  const std::vector<double> scales = BarScales();
  int hard = 0;
  for (int n = 2; n <= 20000; ++n) {
    const TCountLog log = CountLog(n);
    for (const double scale : scales) {
      if (scale == std::trunc(scale) || FastRoundedPower(scale, log)) continue;
      ++hard;
      EXPECT_EQ(Hex(ScalePower(n, scale)), Hex(Judge(n, scale))) << n << "^" << scale;
    }
  }
  EXPECT_GT(hard, 0) << "no case left to the exact way";
}

TEST(ScalePower, CountsAndScalesWithoutAPower) {
  const struct {
    int N;
    double Scale, Power;
  } cases[] = {
      {0, 0.5, 0.0},        {0, -0.5, kInf}, {0, 0.0, 1.0},   {0, -3.0, kInf},  {1, 0.37, 1.0},
      {1, kNaN, 1.0},       {1, 1e300, 1.0}, {1, -kInf, 1.0}, {-4, 1.3, kNaN},  {-4, 3.0, -64.0},
      {-1, 1e15 + 1, -1.0}, {-1, 1e15, 1.0}, {2, kNaN, kNaN}, {2, 1e15, kInf},  {2, -1e15, 0.0},
      {-2, 1e300, kInf},    {2, kInf, kInf}, {2, -kInf, 0.0}, {0, -kInf, kInf}, {7, -0.0, 1.0},
  };
  for (const auto& c : cases) {
    const double p = ScalePower(c.N, c.Scale);
    if (std::isnan(c.Power)) {
      EXPECT_TRUE(std::isnan(p)) << c.N << "^" << c.Scale;
    } else {
      EXPECT_EQ(Hex(p), Hex(c.Power)) << c.N << "^" << c.Scale;
    }
  }
}

// A whole scale multiplies out from the left, which squaring and multiplying
// does not give from 6 on.
TEST(ScalePower, WholeScalesMultiplyFromTheLeft) {
  const int counts[] = {2, 3, 7, 101, 1847, 4490, 65535, 1 << 20};
  for (const int n : counts)
    for (int k = 1; k <= 40; ++k) {
      const double product = JudgeProduct(n, k);
      EXPECT_EQ(Hex(ScalePower(n, k)), Hex(product)) << n << "^" << k;
      EXPECT_EQ(Hex(ScalePower(n, -k)), Hex(1.0 / product)) << n << "^" << -k;
    }
  // One market on the default area: 67 x 67 cells and itself.
  EXPECT_EQ(MarketPrice(4490, 100, 6.0), 5.479845259289807e-17);
}

}  // namespace
