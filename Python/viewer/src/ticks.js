// Axis ticks at round numbers, and their labels.

// About `count` ticks between low and high, at multiples of 1, 2 or 5 times
// a power of ten.
export function niceTicks(low, high, count) {
  if (!(high > low)) return [low];
  const raw = (high - low) / count;
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
  const ticks = [];
  for (let t = Math.ceil(low / step) * step; t <= high + step * 1e-9; t += step) ticks.push(t);
  return ticks;
}

export function formatNumber(v) {
  if (v === 0) return '0';
  const size = Math.abs(v);
  if (Number.isInteger(v) && size < 1e12) return String(v);
  if (size >= 1e6 || size < 1e-3) return v.toExponential(2);
  return Number(v.toPrecision(6)).toString();
}
