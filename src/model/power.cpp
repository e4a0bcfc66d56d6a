#include "power.h"

#include <algorithm>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <cstdint>
#include <limits>

#include "bits.h"

// n^scale = exp(scale * log n). The log is worked out to about 2^-100 and
// kept per count; the exponential, in double-double arithmetic, to 2^-77 or
// better. Both error bounds come from counting every rounding; the result is
// taken where the whole interval they leave rounds to one double, and
// otherwise worked out exactly. Only +, -, *, / and sqrt of doubles are used,
// which IEEE 754 rounds the same way everywhere, and floor, which is exact.

namespace {

/// A value as an unevaluated sum of two doubles, |Lo| at most half an ulp of Hi.
struct TDd {
  double Hi;
  double Lo;
};

/// a + b exactly, for |a| >= |b| (or a = 0).
TDd FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

/// a + b exactly.
TDd TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

/// a * b exactly (Dekker: the build never fuses, and a fused multiply-add is
/// no instruction of WebAssembly).
TDd TwoProd(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a;
  const double ah = ca - (ca - a);
  const double al = a - ah;
  const double cb = kSplit * b;
  const double bh = cb - (cb - b);
  const double bl = b - bh;
  const double p = a * b;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

TDd Mul(TDd a, TDd b) {
  TDd p = TwoProd(a.Hi, b.Hi);
  return FastTwoSum(p.Hi, p.Lo + (a.Hi * b.Lo + a.Lo * b.Hi));
}

TDd Add(TDd a, TDd b) {
  const TDd s = TwoSum(a.Hi, b.Hi);
  return FastTwoSum(s.Hi, s.Lo + (a.Lo + b.Lo));
}

/// a / b for doubles, to about 2^-105.
TDd Div(double a, double b) {
  const double q = a / b;
  const TDd p = TwoProd(q, b);
  return FastTwoSum(q, ((a - p.Hi) - p.Lo) / b);
}

/// 2^e as a double, for -1074 <= e <= 1023.
double TwoTo(int e) {
  if (e >= -1022) return platform::BitCast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
  return platform::BitCast<double>(std::uint64_t{1} << (e + 1074));
}

constexpr TDd kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
// ln 2 / 128 in two parts, the first of 36 bits so that k times it is exact
// for every |k| < 2^17 the exponential meets.
constexpr double kStepHi = 0x1.62e42fefap-8;
constexpr double kStepLo = 0x1.cf79abc9e3b3ap-47;
constexpr double kInvStep = 0x1.71547652b82fep+7;  // 128 / ln 2

// 2^(i/128) for i = 0 .. 127, each within 2^-106 of it.
constexpr TDd kExp2[128] = {
    {0x1p+0, 0x0p+0},
    {0x1.0163da9fb3335p+0, 0x1.b61299ab8cdb7p-54},
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.04315e86e7f85p+0, -0x1.0a31c1977c96ep-54},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0706b29ddf6dep+0, -0x1.c91dfe2b13c27p-55},
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.09e3ecac6f383p+0, 0x1.1487818316136p-54},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.0cc922b7247f7p+0, 0x1.01edc16e24f71p-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.0fb66affed31bp+0, -0x1.b9bedc44ebd7bp-57},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.12abdc06c31ccp+0, -0x1.1b514b36ca5c7p-58},
    {0x1.1429aaea92dep+0, -0x1.32fbf9af1369ep-54},
    {0x1.15a98c8a58e51p+0, 0x1.2406ab9eeab0ap-55},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.18af9388c8deap+0, -0x1.11023d1970f6cp-54},
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1bbe084045cd4p+0, -0x1.95386352ef607p-54},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.1ed5022fcd91dp+0, -0x1.1df98027bb78cp-54},
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.21f49917ddc96p+0, 0x1.2a97e9494a5eep-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.251ce4fb2a63fp+0, 0x1.ac155bef4f4a4p-55},
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.284dfe1f56381p+0, -0x1.a4c3a8c3f0d7ep-54},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.2b87fd0dad99p+0, -0x1.10adcd6381aa4p-59},
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.2ecafa93e2f56p+0, 0x1.1ca0f45d52383p-56},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.32170fc4cd831p+0, 0x1.a9ce78e18047cp-55},
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.356c55f929ff1p+0, -0x1.b5cee5c4e4628p-55},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.38cae6d05d866p+0, -0x1.e958d3c9904bdp-54},
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3c32dc313a8e5p+0, -0x1.efff8375d29c3p-54},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.3fa4504ac801cp+0, -0x1.7d023f956f9f3p-54},
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.431f5d950a897p+0, -0x1.1c7dde35f7999p-55},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80dp-59},
    {0x1.46a41ed1d0057p+0, 0x1.c944bd1648a76p-54},
    {0x1.486a2b5c13cdp+0, 0x1.3c1a3b69062fp-56},
    {0x1.4a32af0d7d3dep+0, 0x1.9cb62f3d1be56p-54},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.4dcb299fddd0dp+0, 0x1.8ecdbbc6a7833p-54},
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.516daa2cf6642p+0, -0x1.f768569bd93efp-55},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.551a4ca5d920fp+0, -0x1.d689cefede59bp-55},
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.58d12d497c7fdp+0, 0x1.295e15b9a1de8p-55},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.5c9268a5946b7p+0, 0x1.c4b1b816986a2p-60},
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.605e1b976dc09p+0, -0x1.3e2429b56de47p-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6434634ccc32p+0, -0x1.c483c759d8933p-55},
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.68155d44ca973p+0, 0x1.038ae44f73e65p-57},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.6c012750bdabfp+0, -0x1.2895667ff0b0dp-56},
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.6ff7df9519484p+0, -0x1.83c0f25860ef6p-55},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.73f9a48a58174p+0, -0x1.0a8d96c65d53cp-54},
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.780694fde5d3fp+0, 0x1.866b80a02162dp-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.7c1ed0130c132p+0, 0x1.f124cd1164dd6p-54},
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.80427543e1a12p+0, -0x1.27c86626d972bp-54},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.8471a4623c7adp+0, -0x1.8d684a341cdfbp-55},
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.88ac7d98a6699p+0, 0x1.994c2f37cb53ap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.8cf3216b5448cp+0, -0x1.0d55e32e9e3aap-56},
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.9145b0b91ffc6p+0, -0x1.dd6792e582524p-54},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.95a44cbc8520fp+0, -0x1.64b7c96a5f039p-56},
    {0x1.97d829fde4e5p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9a0f170ca07bap+0, -0x1.173bd91cee632p-54},
    {0x1.9c49182a3f09p+0, 0x1.c7c46b071f2bep-56},
    {0x1.9e86319e32323p+0, 0x1.824ca78e64c6ep-56},
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a309bec4a2d33p+0, 0x1.6305c7ddc36abp-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.a799e1330b358p+0, 0x1.bcb7ecac563c7p-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ac36bbfd3f37ap+0, -0x1.f9234cae76cdp-55},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b0e07298db666p+0, -0x1.bdef54c80e425p-54},
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b59728de5593ap+0, -0x1.c71dfbbba6de3p-54},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.ba5b030a1064ap+0, -0x1.efcd30e54292ep-54},
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.bf2c25bd71e09p+0, -0x1.efdca3f6b9c73p-54},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.c40ab5fffd07ap+0, 0x1.b4537e083c60ap-54},
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.c8f6d9406e7b5p+0, 0x1.1acbc48805c44p-56},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.cdf0b555dc3fap+0, -0x1.dd83b53829d72p-55},
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d2f87080d89f2p+0, -0x1.d487b719d8578p-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.d80e316c98398p+0, -0x1.11ec18beddfe8p-54},
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dd321f301b46p+0, 0x1.2da5778f018c3p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.e264614f5a129p+0, -0x1.7b627817a1496p-54},
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.e7a51fbc74c83p+0, 0x1.2d522ca0c8de2p-54},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.ecf482d8e67f1p+0, -0x1.c93f3b411ad8cp-54},
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6bp-54},
    {0x1.f252b376bba97p+0, 0x1.3a1a5bf0d8e43p-54},
    {0x1.f50765b6e454p+0, 0x1.9d3e12dd8a18bp-54},
    {0x1.f7bfdad9cbe14p+0, -0x1.dbb12d006350ap-54},
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
    {0x1.fd3c22b8f71f1p+0, 0x1.2eb74966579e7p-57},
};

// The exponential's relative error is below 2^-77: ln 2 / 128 taken in two
// parts and the reduced argument (2^-80), the terms of degree 3 to 7 in
// doubles (2^-78.9), their sum (2^-79.4), the terms left off (2^-83.5), the
// table and the last product (2^-101), and the product scale * log n
// (2^-90). The rounding test takes 2^-72, which leaves room for the
// roundings of the test itself.
constexpr double kExpError = 0x1p-72;

}  // namespace

TCountLog CountLog(int n) {
  // n = 2^e * m with m within [sqrt(1/2), sqrt(2)]; log m = 2 atanh z with
  // z = (m - 1) / (m + 1), |z| <= 0.1716, whose series has shrunk below
  // 2^-112 after 21 terms. m - 1 and m + 1 are exact: m has at most 32 bits.
  int e = 0;
  for (int v = n; v > 1; v >>= 1) ++e;
  double m = static_cast<double>(n) / TwoTo(e);
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++e;
  }
  const TDd z = Div(m - 1.0, m + 1.0);
  const TDd w = Mul(z, z);
  constexpr int kTerms = 21;
  TDd sum = Div(1.0, 2 * kTerms - 1);
  for (int j = kTerms - 2; j >= 0; --j) sum = Add(Div(1.0, 2 * j + 1), Mul(w, sum));
  TDd logM = Mul(z, sum);
  logM = {2.0 * logM.Hi, 2.0 * logM.Lo};
  const double de = e;
  const TDd p = TwoProd(de, kLn2.Hi);
  const TDd eLn2 = FastTwoSum(p.Hi, p.Lo + de * kLn2.Lo);
  const TDd log = Add(eLn2, logM);
  return {log.Hi, log.Lo};
}

std::optional<double> FastRoundedPower(double scale, const TCountLog& log) {
  // y = scale * log n: relative error 2^-100 from the log, 2^-104 from here.
  const TDd p = TwoProd(scale, log.Hi);
  const TDd y = FastTwoSum(p.Hi, p.Lo + scale * log.Lo);
  // Results near the ends of the normal range are left to the exact way.
  if (!(y.Hi >= -708.0 && y.Hi <= 709.0)) return std::nullopt;

  // y = (128 m + i) ln 2 / 128 + r, |r| <= ln 2 / 256 (and a hair).
  const double kd = std::floor(y.Hi * kInvStep + 0.5);
  const int k = static_cast<int>(kd);
  const int m = k >> 7;  // floor(k / 128)
  const int i = k & 127;
  // y.Hi - kd * kStepHi is exact: both are multiples of 2^-61 (or k = 0).
  const TDd r = TwoSum(y.Hi - kd * kStepHi, y.Lo - kd * kStepLo);

  // exp(r) = 1 + r + r^2/2 + r^3 (1/6 + r/24 + ... + r^4/5040), with the
  // second part of r taken to first order.
  const double r1 = r.Hi;
  const TDd square = TwoProd(r1, r1);
  const double high =
      r1 * square.Hi *
      (1.0 / 6 + r1 * (1.0 / 24 + r1 * (1.0 / 120 + r1 * (1.0 / 720 + r1 * (1.0 / 5040)))));
  const double small = high + (0.5 * square.Lo + (r.Lo + r.Lo * r1));
  const TDd one = FastTwoSum(1.0, r1);
  const TDd upToSquare = TwoSum(one.Hi, 0.5 * square.Hi);
  const TDd expR = FastTwoSum(upToSquare.Hi, upToSquare.Lo + (one.Lo + small));

  const TDd t = kExp2[i];
  const TDd q = TwoProd(t.Hi, expR.Hi);
  const TDd v = FastTwoSum(q.Hi, q.Lo + (t.Hi * expR.Lo + t.Lo * expR.Hi));

  // Both ends of the error interval must round to the same double. v.Hi is
  // near 1 and the result normal, so 2^m scales it exactly.
  const double error = v.Hi * kExpError;
  const double below = v.Hi + (v.Lo - error);
  const double above = v.Hi + (v.Lo + error);
  if (below != above) return std::nullopt;
  return below * TwoTo(m);
}

namespace {

namespace mp = boost::multiprecision;

/// A whole number X * 2^e > 0 rounded to a double, ties to even.
double RoundWhole(const mp::cpp_int& x, long long e) {
  const long long bits = static_cast<long long>(mp::msb(x)) + 1;
  if (bits + e > 1024) return std::numeric_limits<double>::infinity();
  // Keep 53 bits, or fewer where the result is subnormal.
  const long long low = std::max(bits - 53, -1074 - e);
  if (low <= 0)
    return static_cast<double>(x.convert_to<std::uint64_t>()) * TwoTo(static_cast<int>(e));
  if (low > bits) return 0.0;  // below half the least subnormal
  const unsigned shift = static_cast<unsigned>(low);
  auto kept = mp::cpp_int(x >> shift).convert_to<std::uint64_t>();
  const bool half = mp::bit_test(x, shift - 1);
  const bool rest = mp::lsb(x) < shift - 1;
  if (half && (rest || (kept & 1))) ++kept;
  return static_cast<double>(kept) * TwoTo(static_cast<int>(e + low));
}

/// A multiprecision value x > 0 rounded to a double, ties to even.
template <class Big>
double RoundBig(const Big& x) {
  int e = 0;
  const Big f = mp::frexp(x, &e);  // x = f 2^e, f in [1/2, 1)
  if (e > 1025) return std::numeric_limits<double>::infinity();
  if (e < -1075) return 0.0;
  // x = t 2^low with t below 2^53; t's whole part and the rest decide.
  const int low = std::max(e - 53, -1074);
  const Big t = mp::ldexp(f, e - low);
  const Big whole = mp::floor(t);
  const Big rest = t - whole;
  auto kept = whole.template convert_to<std::uint64_t>();
  if (rest > 0.5 || (rest == 0.5 && (kept & 1))) ++kept;
  if (kept == 0) return 0.0;
  if (low > 971) return std::numeric_limits<double>::infinity();
  return static_cast<double>(kept) * TwoTo(low);
}

/// n^scale worked out with `Bits` bits, if its rounding is certain when
/// the result is taken within 2^-(Bits / 2) of it, far wider than the error
/// of a log and an exponential at that precision.
template <unsigned Bits>
std::optional<double> MultiprecisionPower(int n, double scale, bool last) {
  using Big = mp::number<mp::cpp_bin_float<Bits, mp::digit_base_2>, mp::et_off>;
  const Big x = mp::exp(Big(scale) * mp::log(Big(n)));
  const Big margin = mp::ldexp(Big(1), -static_cast<int>(Bits / 2));
  const double below = RoundBig(Big(x * (1 - margin)));
  const double above = RoundBig(Big(x * (1 + margin)));
  if (below == above) return below;
  if (last) return RoundBig(x);
  return std::nullopt;
}

}  // namespace

double ExactRoundedPower(int n, double scale) {
  if (scale != scale) return scale;
  // Far outside the range of doubles: no rounding to decide.
  const double y = scale * CountLog(n).Hi;
  if (y > 710.0) return std::numeric_limits<double>::infinity();
  if (y < -746.0) return 0.0;

  // scale = a / 2^b with a odd. n^scale is rational only where n is a perfect
  // 2^b-th power r^(2^b): then it is r^a, which may lie halfway between two
  // doubles (81^8.5 = 3^34), and is rounded exactly. (A count below 2^31 is
  // at most a 16th power.)
  double a = scale;
  int b = 0;
  while (a != std::floor(a)) {
    a *= 2;
    ++b;
  }
  long long root = n;
  bool perfect = true;
  for (int j = 0; j < b && perfect; ++j) {
    auto s = static_cast<long long>(std::sqrt(static_cast<double>(root)));
    while (s * s > root) --s;
    while ((s + 1) * (s + 1) <= root) ++s;
    perfect = s * s == root;
    root = s;
  }
  if (perfect) {
    const auto power = static_cast<long long>(a);
    long long rootBits = 0;
    for (long long v = root; v > 1; v >>= 1) ++rootBits;  // floor(log2 root) >= 1
    if (power > 0) {
      if (rootBits * power > 1024) return std::numeric_limits<double>::infinity();
      return RoundWhole(mp::pow(mp::cpp_int(root), static_cast<unsigned>(power)), 0);
    }
    // 1 / r^|a| is a double or a tie only when r is a power of two.
    if ((root & (root - 1)) == 0) return RoundWhole(1, rootBits * power);
  }

  // Irrational (or a fraction that no double or tie can be): some precision
  // tells its rounding.
  if (const auto result = MultiprecisionPower<256>(n, scale, false)) return *result;
  return *MultiprecisionPower<1024>(n, scale, true);
}

double RoundedPower(int n, double scale, const TCountLog& log) {
  if (const auto fast = FastRoundedPower(scale, log)) return *fast;
  return ExactRoundedPower(n, scale);
}
