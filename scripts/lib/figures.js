// Summaries the measuring scripts print for a handful of runs.
'use strict';

// The middle value of `values` (the mean of the two middle ones for an even count).
function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// "median (min-max)", each value written by `show` (whole numbers by default).
function medianRange(values, show = (v) => v.toFixed(0)) {
  return `${show(median(values))} (${show(Math.min(...values))}-${show(Math.max(...values))})`;
}

module.exports = { median, medianRange };
