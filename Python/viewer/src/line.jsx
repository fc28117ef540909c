// The line view of an array of any length: where the range shown holds more
// elements than the plot has pixel columns, the server's envelope (each
// column's least and greatest value) is drawn, which is exactly what every
// element would draw; zoomed in far enough, the values themselves. Each
// change of the range (wheel: zoom, drag: pan, double click: all) asks anew
// for just that range.
import { useEffect, useRef, useState } from 'react';

import { envelope, values } from './api.js';
import { niceTicks, formatNumber } from './ticks.js';

const HEIGHT = 420;
const MARGIN = { left: 70, right: 16, top: 12, bottom: 40 };
// Values are asked for themselves up to this many per pixel column.
const VALUES_PER_COLUMN = 2;
const ZOOM = 1.5;

function selectionOf(row, first, stop) {
  return row === null ? `${first}:${stop}` : `${row},${first}:${stop}`;
}

// The y range of what was fetched, finite values only.
function extent(arrays) {
  let low = Infinity;
  let high = -Infinity;
  for (const array of arrays)
    for (const v of array) {
      const x = Number(v);
      if (Number.isFinite(x)) {
        if (x < low) low = x;
        if (x > high) high = x;
      }
    }
  if (low > high) return [0, 1];
  if (low === high) return [low - 1, high + 1];
  const pad = (high - low) * 0.05;
  return [low - pad, high + pad];
}

function drawAxes(context, width, [first, stop], [low, high], labels) {
  const plot = {
    x: MARGIN.left,
    y: MARGIN.top,
    w: width - MARGIN.left - MARGIN.right,
    h: HEIGHT - MARGIN.top - MARGIN.bottom,
  };
  context.strokeStyle = '#888';
  context.fillStyle = '#333';
  context.font = '12px sans-serif';
  context.strokeRect(plot.x, plot.y, plot.w, plot.h);
  context.textAlign = 'center';
  context.textBaseline = 'top';
  for (const t of niceTicks(first, stop - 1, 8)) {
    const x = plot.x + ((t - first) / Math.max(1, stop - first)) * plot.w;
    context.fillText(formatNumber(t), x, plot.y + plot.h + 4);
  }
  context.fillText(labels.x, plot.x + plot.w / 2, plot.y + plot.h + 22);
  context.textAlign = 'right';
  context.textBaseline = 'middle';
  for (const t of niceTicks(low, high, 6)) {
    const y = plot.y + plot.h - ((t - low) / (high - low)) * plot.h;
    context.fillText(formatNumber(t), plot.x - 6, y);
  }
  return plot;
}

function draw(canvas, shown, labels) {
  const context = canvas.getContext('2d');
  const width = canvas.width;
  context.clearRect(0, 0, width, HEIGHT);
  const [low, high] = extent(shown.kind === 'values' ? [shown.values] : [shown.least, shown.greatest]);
  const plot = drawAxes(context, width, shown.range, [low, high], labels);
  const [first, stop] = shown.range;
  const yOf = (v) => plot.y + plot.h - ((Number(v) - low) / (high - low)) * plot.h;
  context.save();
  context.beginPath();
  context.rect(plot.x, plot.y, plot.w, plot.h);
  context.clip();
  context.strokeStyle = '#1f77b4';
  context.fillStyle = 'rgba(31, 119, 180, 0.35)';
  context.lineWidth = 1.5;
  if (shown.kind === 'values') {
    const xOf = (i) => plot.x + ((i + 0.5) / Math.max(1, stop - first)) * plot.w;
    context.beginPath();
    let drawing = false;
    shown.values.forEach((v, i) => {
      if (!Number.isFinite(Number(v))) {
        drawing = false;
        return;
      }
      if (drawing) context.lineTo(xOf(i), yOf(v));
      else context.moveTo(xOf(i), yOf(v));
      drawing = true;
    });
    context.stroke();
  } else {
    // One column per bucket, from its least to its greatest value: the band
    // the whole range's curve fills.
    const n = shown.least.length;
    const columnWidth = plot.w / n;
    for (let i = 0; i < n; i += 1) {
      const a = shown.least[i];
      const b = shown.greatest[i];
      if (!Number.isFinite(a) || !Number.isFinite(b)) continue;
      const x = plot.x + i * columnWidth;
      const top = yOf(b);
      context.fillRect(x, top, Math.max(columnWidth, 1), Math.max(yOf(a) - top, 1));
    }
    context.beginPath();
    for (let i = 0; i < n; i += 1) {
      const x = plot.x + (i + 0.5) * columnWidth;
      if (Number.isFinite(shown.greatest[i])) context.lineTo(x, yOf(shown.greatest[i]));
    }
    for (let i = n - 1; i >= 0; i -= 1) {
      const x = plot.x + (i + 0.5) * columnWidth;
      if (Number.isFinite(shown.least[i])) context.lineTo(x, yOf(shown.least[i]));
    }
    context.stroke();
  }
  context.restore();
  return plot;
}

// `initial`: the range first shown, [first, stop] (by default all).
export default function LineView({ api, file, path, shape, type, dims, initial }) {
  const length = shape[shape.length - 1];
  const rows = shape.length === 2 ? shape[0] : null;
  const [row, setRow] = useState(0);
  const [range, setRange] = useState(() => {
    const [first, stop] = initial || [0, length];
    return first >= 0 && first < stop && stop <= length ? [first, stop] : [0, length];
  });
  const [width, setWidth] = useState(900);
  const [shown, setShown] = useState(null);
  const [error, setError] = useState(null);
  const box = useRef(null);
  const canvas = useRef(null);
  const plot = useRef(null);
  const drag = useRef(null);

  useEffect(() => {
    const observer = new ResizeObserver(([entry]) => setWidth(Math.max(300, Math.floor(entry.contentRect.width))));
    observer.observe(box.current);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    const controller = new AbortController();
    const [first, stop] = range;
    const columns = Math.max(1, width - MARGIN.left - MARGIN.right);
    const selection = selectionOf(rows === null ? null : row, first, stop);
    const asked =
      stop - first <= VALUES_PER_COLUMN * columns
        ? values(api, file, path, type, selection, controller.signal).then((v) => ({ kind: 'values', values: v }))
        : envelope(api, file, path, selection, columns, controller.signal).then((e) => ({ kind: 'envelope', ...e }));
    asked
      .then((got) => {
        setError(null);
        setShown({ ...got, range: [first, stop] });
      })
      .catch((e) => {
        if (e.name !== 'AbortError') setError(String(e.message || e));
      });
    return () => controller.abort();
  }, [api, file, path, type, row, rows, range, width]);

  useEffect(() => {
    if (shown && canvas.current) plot.current = draw(canvas.current, shown, { x: dims[dims.length - 1] || 'index' });
  }, [shown, width, dims]);

  // The element under a pixel column of the plot.
  const elementAt = (clientX) => {
    const rect = canvas.current.getBoundingClientRect();
    const p = plot.current || { x: MARGIN.left, w: width - MARGIN.left - MARGIN.right };
    const share = Math.min(1, Math.max(0, (clientX - rect.left - p.x) / p.w));
    return range[0] + share * (range[1] - range[0]);
  };
  const clamp = ([a, b]) => {
    let first = Math.round(a);
    let stop = Math.round(b);
    if (stop - first < 2) stop = first + 2;
    if (first < 0) [first, stop] = [0, stop - first];
    if (stop > length) [first, stop] = [Math.max(0, first - (stop - length)), length];
    return [first, stop];
  };
  const zoomAround = (at, factor) => setRange(clamp([at - (at - range[0]) * factor, at + (range[1] - at) * factor]));

  return (
    <div ref={box} style={{ width: '100%' }}>
      <div style={{ padding: '4px 0', fontSize: '13px' }}>
        {rows !== null && (
          <label>
            {dims[0]}:{' '}
            <input
              type="number"
              min={0}
              max={rows - 1}
              value={row}
              onChange={(e) => setRow(Math.min(rows - 1, Math.max(0, Number(e.target.value) || 0)))}
            />{' '}
          </label>
        )}
        <button onClick={() => zoomAround((range[0] + range[1]) / 2, 1 / ZOOM)}>Zoom in</button>{' '}
        <button onClick={() => zoomAround((range[0] + range[1]) / 2, ZOOM)}>Zoom out</button>{' '}
        <button onClick={() => setRange([0, length])}>All</button>{' '}
        <span data-testid="line-status">
          {shown
            ? `elements ${shown.range[0]} to ${shown.range[1] - 1} of ${length}: ${
                shown.kind === 'values' ? 'the values' : `least and greatest of ${shown.least.length} buckets`
              }`
            : 'reading…'}
        </span>
      </div>
      {error && <p style={{ color: '#a00' }}>{error}</p>}
      <canvas
        ref={canvas}
        width={width}
        height={HEIGHT}
        data-drawn={shown ? `${shown.kind} ${shown.range[0]}:${shown.range[1]}` : ''}
        style={{ cursor: 'grab', display: 'block' }}
        onWheel={(e) => zoomAround(elementAt(e.clientX), e.deltaY < 0 ? 1 / ZOOM : ZOOM)}
        onMouseDown={(e) => (drag.current = { x: e.clientX, range })}
        onMouseUp={() => (drag.current = null)}
        onMouseLeave={() => (drag.current = null)}
        onMouseMove={(e) => {
          if (!drag.current) return;
          const p = plot.current || { w: width };
          const [a, b] = drag.current.range;
          const moved = ((e.clientX - drag.current.x) / p.w) * (b - a);
          setRange(clamp([a - moved, b - moved]));
        }}
        onDoubleClick={() => setRange([0, length])}
      />
    </div>
  );
}
