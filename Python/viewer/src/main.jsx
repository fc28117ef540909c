// The viewer's page: h5web's App over the server's h5grove API, one file at a
// time, with a chooser when several files are served.
import '@h5web/app/styles.css';

import { App, H5GroveProvider } from '@h5web/app';
import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';

// The page lives at /<token>/; the API beside it carries the same token.
const API = new URL('api', window.location.href).href;

const fill = { height: '100vh', display: 'flex', flexDirection: 'column' };
const bar = { padding: '4px 8px', fontFamily: 'sans-serif', fontSize: '14px' };

function Viewer() {
  const [files, setFiles] = useState(null);
  const [file, setFile] = useState(null);
  const [error, setError] = useState(null);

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
      {files.length > 1 && (
        <label style={bar}>
          File:{' '}
          <select value={file} onChange={(e) => setFile(e.target.value)}>
            {files.map((f) => (
              <option key={f}>{f}</option>
            ))}
          </select>
        </label>
      )}
      <div style={{ flex: 1, minHeight: 0 }}>
        <H5GroveProvider url={API} filepath={file} resetKeys={[file]}>
          <App />
        </H5GroveProvider>
      </div>
    </div>
  );
}

createRoot(document.getElementById('root')).render(
  <StrictMode>
    <Viewer />
  </StrictMode>,
);
