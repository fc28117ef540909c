// The viewer's page: h5web's App over the server's h5grove API, one file at a
// time, with a chooser when several files are served; and the views of
// arrays of any size (arrays.jsx), for those too big for one answer.
// ?arrays=GROUP[&vis=Line|Matrix|Heatmap][&range=A:B] opens those on a
// variable (the line view on elements A to B-1).
import '@h5web/app/styles.css';

import { App, H5GroveProvider } from '@h5web/app';
import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';

import ArraysView from './arrays.jsx';

// The page lives at /<token>/; the API beside it carries the same token.
const API = new URL('api', window.location.href).href;

const fill = { height: '100vh', display: 'flex', flexDirection: 'column' };
const bar = { padding: '4px 8px', fontFamily: 'sans-serif', fontSize: '14px' };

const asked = new URLSearchParams(window.location.search);
const range = (asked.get('range') || '').match(/^([0-9]+):([0-9]+)$/);
const initial = {
  group: asked.get('arrays'),
  view: asked.get('vis') || 'Line',
  range: range ? [Number(range[1]), Number(range[2])] : null,
};

function Viewer() {
  const [files, setFiles] = useState(null);
  const [file, setFile] = useState(null);
  const [error, setError] = useState(null);
  const [large, setLarge] = useState(initial.group !== null);

  useEffect(() => {
    fetch(`${API}/files`)
      .then((r) => (r.ok ? r.json() : Promise.reject(new Error(`${r.status} ${r.statusText}`))))
      .then((list) => {
        setFiles(list);
        setFile(list[0]);
      })
      .catch((e) => setError(String(e)));
  }, []);

  if (error) return <p style={bar}>Cannot list the files: {error}</p>;
  if (!file) return <p style={bar}>Loading…</p>;
  return (
    <div style={fill}>
      <div style={bar}>
        {files.length > 1 && (
          <label>
            File:{' '}
            <select value={file} onChange={(e) => setFile(e.target.value)}>
              {files.map((f) => (
                <option key={f}>{f}</option>
              ))}
            </select>{' '}
          </label>
        )}
        <button onClick={() => setLarge(false)} style={{ fontWeight: large ? 'normal' : 'bold' }}>
          Explorer
        </button>{' '}
        <button onClick={() => setLarge(true)} style={{ fontWeight: large ? 'bold' : 'normal' }}>
          Arrays of any size
        </button>
      </div>
      <div style={{ flex: 1, minHeight: 0 }}>
        {large ? (
          <ArraysView key={file} api={API} file={file} initial={initial} />
        ) : (
          <H5GroveProvider url={API} filepath={file} resetKeys={[file]}>
            <App />
          </H5GroveProvider>
        )}
      </div>
    </div>
  );
}

createRoot(document.getElementById('root')).render(
  <StrictMode>
    <Viewer />
  </StrictMode>,
);
