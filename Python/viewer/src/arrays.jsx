// The views of arrays of any size: the file's variables, and for the one
// chosen a line (line.jsx), a matrix of its values page by page, and for two
// dimensions a heatmap of a window of rows and columns moved page by page.
// Every answer they ask for holds what is shown, read from the file alone.
import { useEffect, useState } from 'react';

import { attributes, meta, values } from './api.js';
import LineView from './line.jsx';
import { formatNumber } from './ticks.js';

const MATRIX_ROWS = 25;
const MATRIX_COLUMNS = 10;
const HEAT_ROWS = 200;
const HEAT_COLUMNS = 800;

// One page control: the first index shown of `size`, moved by `step`.
function Pager({ label, first, size, step, onChange }) {
  const last = Math.max(0, size - step);
  return (
    <span style={{ marginRight: '12px' }}>
      {label}: <button onClick={() => onChange(Math.max(0, first - step))}>‹</button>{' '}
      <input
        type="number"
        min={0}
        max={Math.max(0, size - 1)}
        value={first}
        onChange={(e) => onChange(Math.min(last, Math.max(0, Number(e.target.value) || 0)))}
        style={{ width: '9em' }}
      />{' '}
      <button onClick={() => onChange(Math.min(last, first + step))}>›</button> of {size}
    </span>
  );
}

function useValues(api, file, path, type, selection) {
  const [got, setGot] = useState({ selection: null, values: null, error: null });
  useEffect(() => {
    const controller = new AbortController();
    values(api, file, path, type, selection, controller.signal)
      .then((v) => setGot({ selection, values: v, error: null }))
      .catch((e) => e.name !== 'AbortError' && setGot({ selection, values: null, error: String(e.message || e) }));
    return () => controller.abort();
  }, [api, file, path, type, selection]);
  return got;
}

function MatrixView({ api, file, path, shape, type, dims }) {
  const two = shape.length === 2;
  const [row, setRow] = useState(0);
  const [column, setColumn] = useState(0);
  const columns = Math.min(shape[shape.length - 1] - column, two ? MATRIX_COLUMNS : MATRIX_ROWS * MATRIX_COLUMNS);
  const rows = two ? Math.min(shape[0] - row, MATRIX_ROWS) : 1;
  const selection = two ? `${row}:${row + rows},${column}:${column + columns}` : `${column}:${column + columns}`;
  const { values: shown, error } = useValues(api, file, path, type, selection);
  const width = two ? columns : MATRIX_COLUMNS;
  const lines = [];
  if (shown)
    for (let i = 0; i * width < shown.length; i += 1)
      lines.push(Array.from(shown.subarray(i * width, (i + 1) * width)));
  const cell = { padding: '2px 8px', textAlign: 'right', fontFamily: 'monospace', borderBottom: '1px solid #eee' };
  return (
    <div>
      <div style={{ padding: '4px 0', fontSize: '13px' }}>
        {two && <Pager label={dims[0]} first={row} size={shape[0]} step={MATRIX_ROWS} onChange={setRow} />}
        <Pager
          label={dims[dims.length - 1]}
          first={column}
          size={shape[shape.length - 1]}
          step={two ? MATRIX_COLUMNS : MATRIX_ROWS * MATRIX_COLUMNS}
          onChange={setColumn}
        />
      </div>
      {error && <p style={{ color: '#a00' }}>{error}</p>}
      <table style={{ borderCollapse: 'collapse', fontSize: '13px' }}>
        <thead>
          <tr>
            <th style={cell}></th>
            {Array.from({ length: width }, (_, j) => (
              <th key={j} style={cell}>
                {two ? column + j : j}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {lines.map((line, i) => (
            <tr key={i}>
              <th style={cell}>{two ? row + i : column + i * width}</th>
              {line.map((v, j) => (
                <td key={j} style={cell}>
                  {formatNumber(Number(v))}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

// Dark blue through green to yellow, for t in [0, 1].
function colour(t) {
  const stops = [
    [68, 1, 84],
    [59, 82, 139],
    [33, 145, 140],
    [94, 201, 98],
    [253, 231, 37],
  ];
  const x = Math.min(0.9999, Math.max(0, t)) * (stops.length - 1);
  const i = Math.floor(x);
  const f = x - i;
  return stops[i].map((c, k) => Math.round(c + (stops[i + 1][k] - c) * f));
}

function HeatmapView({ api, file, path, shape, type, dims }) {
  const [row, setRow] = useState(0);
  const [column, setColumn] = useState(0);
  const rows = Math.min(shape[0] - row, HEAT_ROWS);
  const columns = Math.min(shape[1] - column, HEAT_COLUMNS);
  const selection = `${row}:${row + rows},${column}:${column + columns}`;
  const { values: shown, error } = useValues(api, file, path, type, selection);
  const [canvas, setCanvas] = useState(null);
  useEffect(() => {
    if (!canvas || !shown || !rows || !columns) return;
    let low = Infinity;
    let high = -Infinity;
    for (const v of shown) {
      const x = Number(v);
      if (Number.isFinite(x)) [low, high] = [Math.min(low, x), Math.max(high, x)];
    }
    const image = new ImageData(columns, rows);
    shown.forEach((v, i) => {
      const x = Number(v);
      const [r, g, b] = Number.isFinite(x) ? colour(high > low ? (x - low) / (high - low) : 0.5) : [255, 255, 255];
      image.data.set([r, g, b, 255], i * 4);
    });
    const source = document.createElement('canvas');
    [source.width, source.height] = [columns, rows];
    source.getContext('2d').putImageData(image, 0, 0);
    const context = canvas.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.clearRect(0, 0, canvas.width, canvas.height);
    context.drawImage(source, 0, 0, canvas.width, canvas.height);
  }, [canvas, shown, rows, columns]);
  return (
    <div>
      <div style={{ padding: '4px 0', fontSize: '13px' }}>
        <Pager label={dims[0]} first={row} size={shape[0]} step={HEAT_ROWS} onChange={setRow} />
        <Pager label={dims[1]} first={column} size={shape[1]} step={HEAT_COLUMNS} onChange={setColumn} />
      </div>
      {error && <p style={{ color: '#a00' }}>{error}</p>}
      <canvas ref={setCanvas} width={HEAT_COLUMNS} height={400} data-drawn={shown ? selection : ''} />
    </div>
  );
}

const VIEWS = { Line: LineView, Matrix: MatrixView, Heatmap: HeatmapView };

// The values dataset of variable group `group`: its shape, type and dimensions.
function useVariable(api, file, group) {
  const [variable, setVariable] = useState(null);
  useEffect(() => {
    setVariable(null);
    if (!group) return undefined;
    const controller = new AbortController();
    const path = `/${group}/${group}`;
    Promise.all([meta(api, file, path, controller.signal), attributes(api, file, path, controller.signal)])
      .then(([m, a]) => setVariable({ path, shape: m.shape, type: m.type, dims: a.dimensions }))
      .catch((e) => e.name !== 'AbortError' && setVariable({ error: String(e.message || e) }));
    return () => controller.abort();
  }, [api, file, group]);
  return variable;
}

export default function ArraysView({ api, file, initial }) {
  const [groups, setGroups] = useState(null);
  const [group, setGroup] = useState(initial.group);
  const [view, setView] = useState(initial.view in VIEWS ? initial.view : 'Line');
  useEffect(() => {
    meta(api, file, '/').then((root) => {
      const names = root.children.map((c) => c.name);
      setGroups(names);
      setGroup((g) => (g && names.includes(g) ? g : names[0]));
    });
  }, [api, file]);
  const variable = useVariable(api, file, group);
  const View = VIEWS[view];
  const usable = variable && variable.shape && (view !== 'Heatmap' || variable.shape.length === 2);
  return (
    <div style={{ display: 'flex', height: '100%', fontFamily: 'sans-serif' }}>
      <ul style={{ listStyle: 'none', margin: 0, padding: '4px 8px', overflow: 'auto', minWidth: '12em' }}>
        {(groups || []).map((name) => (
          <li key={name}>
            <button
              onClick={() => setGroup(name)}
              style={{ fontWeight: name === group ? 'bold' : 'normal', border: 'none', background: 'none' }}
            >
              {decodeURIComponent(name)}
            </button>
          </li>
        ))}
      </ul>
      <div style={{ flex: 1, minWidth: 0, padding: '4px 12px', overflow: 'auto' }}>
        <div>
          {Object.keys(VIEWS).map((name) => (
            <button key={name} onClick={() => setView(name)} style={{ fontWeight: name === view ? 'bold' : 'normal' }}>
              {name}
            </button>
          ))}{' '}
          {variable && variable.shape && (
            <span style={{ fontSize: '13px' }}>
              {variable.dims.join(' × ')}: {variable.shape.join(' × ')}
            </span>
          )}
        </div>
        {variable && variable.error && <p style={{ color: '#a00' }}>{variable.error}</p>}
        {usable && (
          <View key={`${variable.path} ${view}`} api={api} file={file} initial={initial.range} {...variable} />
        )}
        {variable && variable.shape && !usable && <p>A heatmap needs two dimensions.</p>}
      </div>
    </div>
  );
}
