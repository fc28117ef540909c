// Relative asset links: the page is served under /<token>/, and its assets
// must be asked for under the same prefix.
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

export default defineConfig({
  base: './',
  plugins: [react()],
  build: { chunkSizeWarningLimit: 4096 },
});
