#pragma once

#include <cstdint>

#include "trace/analysis/Summary.h"
#include "trace/draw/Palette.h"

namespace vq::trace {

// A perceptually even scale from good (light yellow) to bad (dark violet) that stays readable
// for colour-blind readers and in grey print: a cell's colour tells its figure by lightness.
Rgb HeatColour(double badness);

enum class HeatFigure { Mos, LossPct, P95 };

// How bad a figure is, 0 to 1, on the scale the heat maps share: MOS from 4.4 (a clean line)
// down to 3.6 (many users dissatisfied); own loss from 0 up to 2 %, evenly on a square root so
// that small losses still show; p95 from 50 ms up to 400 ms. Nothing when there is no figure.
bool HeatBadness(const LocationSummary& cell, HeatFigure figure, double& badness);

// The figure whose badness is `badness`: what a key of the scale writes at its stops.
double HeatFigureAt(HeatFigure figure, double badness);

// How bad an hour's local outages (the user's own line: the locations dropping at once) are,
// on the same scale: the share of its seconds they took, from 0 up to 2 %, on the square root
// as own loss.
// Nothing for an hour without rows.
bool OutageBadness(const HourSummary& hour, double& badness);

// The light end of the scale first: where a key of it puts its stops.
inline constexpr int HeatKeyStops = 9;

}  // namespace vq::trace
