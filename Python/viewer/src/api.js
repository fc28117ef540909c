// The server's API as the views of any size use it: metadata as JSON, values
// and envelopes as binary answers, each read into a typed array.

// The typed array of an h5grove numeric type (class 0 integer, 1 float).
function arrayType(type) {
  if (type.class === 1) return type.size === 8 ? Float64Array : Float32Array;
  if (type.size === 8) return BigInt64Array;
  return type.size === 4 ? Int32Array : Int16Array;
}

function query(parameters) {
  return new URLSearchParams(Object.entries(parameters).filter(([, v]) => v !== undefined && v !== null));
}

async function fetched(url, signal) {
  const answer = await fetch(url, { signal });
  if (!answer.ok) {
    let message = `${answer.status} ${answer.statusText}`;
    try {
      message = (await answer.json()).message;
    } catch {
      // not JSON: the status says it
    }
    throw new Error(message);
  }
  return answer;
}

export async function meta(api, file, path, signal) {
  return (await fetched(`${api}/meta?${query({ file, path })}`, signal)).json();
}

export async function attributes(api, file, path, signal) {
  return (await fetched(`${api}/attr?${query({ file, path })}`, signal)).json();
}

// The values that `selection` picks of the dataset at `path` of type `type`.
export async function values(api, file, path, type, selection, signal) {
  const url = `${api}/data?${query({ file, path, selection, format: 'bin' })}`;
  const Type = arrayType(type);
  return new Type(await (await fetched(url, signal)).arrayBuffer());
}

// The least and the greatest value of each bucket of a row's range: two
// Float64Arrays of one length (see the server's envelope.py).
export async function envelope(api, file, path, selection, buckets, signal) {
  const url = `${api}/envelope?${query({ file, path, selection, buckets })}`;
  const all = new Float64Array(await (await fetched(url, signal)).arrayBuffer());
  const n = all.length / 2;
  return { least: all.subarray(0, n), greatest: all.subarray(n) };
}

// Bucket i of n over elements first ... stop-1 starts here (as the server counts).
export function bucketStart(first, stop, n, i) {
  return first + Math.floor((i * (stop - first)) / n);
}
