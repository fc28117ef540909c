// Writes the licence texts of the packages bundled into the front end (the
// production dependencies, as npm lists them) into one notices file, which
// is shipped beside the bundle.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [npm, output] = process.argv.slice(2);
const folders = execFileSync(npm, ['ls', '--omit=dev', '--all', '--parseable'], { encoding: 'utf8' })
  .split('\n')
  .filter((line) => line.includes('node_modules'));
const parts = [];
for (const folder of [...new Set(folders)].sort()) {
  const manifest = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'));
  const files = readdirSync(folder).filter((f) => /^(licen[cs]e|copying|notice)/i.test(f));
  const texts = files.map((f) => readFileSync(join(folder, f), 'utf8').trim());
  const license = manifest.license ?? JSON.stringify(manifest.licenses ?? 'unknown');
  parts.push(`${manifest.name} ${manifest.version} (${license})\n\n${texts.join('\n\n') || '(no licence file)'}`);
}
if (!existsSync(join(output, '..'))) throw new Error(`no folder for ${output}`);
writeFileSync(output, `${parts.join(`\n\n${'-'.repeat(72)}\n\n`)}\n`);
