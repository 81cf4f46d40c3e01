// Dropping folders and images on the page: an overlay while something that may carry files is dragged
// over it, and the drop handed to the adder.

const carriesFiles = (event) =>
  [...event.dataTransfer.types].some((type) => type === 'Files' || type === 'text/uri-list');

export function acceptDrops(overlay, adder) {
  let depth = 0;
  document.addEventListener('dragenter', (event) => {
    if (!carriesFiles(event)) return;
    depth += 1;
    overlay.hidden = false;
  });
  document.addEventListener('dragleave', () => {
    depth = Math.max(0, depth - 1);
    if (depth === 0) overlay.hidden = true;
  });
  document.addEventListener('dragover', (event) => {
    if (carriesFiles(event)) event.preventDefault();
  });
  document.addEventListener('drop', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    depth = 0;
    overlay.hidden = true;
    adder.addDropped(event.dataTransfer);
  });
}
