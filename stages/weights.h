// Resampling weight functions: weight of a tap at distance x >= 0 (in input
// samples) from the sampling position.
#pragma once

#include <cstdint>

namespace qlx {

using qlx_weight_fn = double (*)(double x);

double qlx_filter_catmull_rom(double x);
double qlx_filter_lanczos2(double x);
double qlx_filter_mitchell(double x);
double qlx_filter_quadratic(double x);
double qlx_filter_gauss_narrow(double x);
double qlx_filter_gauss_wide(double x);
double qlx_filter_lanczos3(double x);

// The function of a configured resampling_filter value; anything outside
// 0..5 selects Catmull-Rom.
qlx_weight_fn qlx_select_weight_fn(int32_t resampling_filter);

}  // namespace qlx
