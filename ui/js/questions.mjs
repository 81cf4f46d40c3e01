// What the page asks before it acts on images of the list: the confirmations' titles and texts.

import { splitPath } from './folder-path.mjs';
import { formatBytes, plural } from './format.mjs';
import { State } from './store.mjs';

const FOLDERS_NAMED = 3;

// "/a, /b and 2 more folders"
function folderList(folders) {
  const named = folders.slice(0, FOLDERS_NAMED).join(', ');
  const more = folders.length - FOLDERS_NAMED;
  return more > 0 ? `${named} and ${plural(more, 'more folder')}` : named;
}

// A restore gives originals back and deletes the outputs zorv wrote into other folders: it says how many
// and where.
export function restoreQuestion(records) {
  const elsewhere = records.filter((record) => record.state === State.Done && record.undoable && record.outputElsewhere);
  const folders = [...new Set(elsewhere.map((record) => splitPath(record.outputPath).folder))];
  let text = 'Each compressed image gets its original back; images waiting to be compressed are taken out of the queue. They stay in the list.';
  if (elsewhere.length > 0) {
    const files = plural(elsewhere.length, 'compressed file');
    text += ` ${files} saved into ${folders.length === 1 ? 'another folder' : 'other folders'} ${elsewhere.length === 1 ? 'is' : 'are'} deleted, in ${folderList(folders)}; a file changed since zorv wrote it stays.`;
  }
  return { title: `Restore ${plural(records.length, 'image')}?`, text, action: 'Restore' };
}

export function removeQuestion(records) {
  return {
    title: `Remove ${plural(records.length, 'image')} from the list?`,
    text: 'Images compressed in place get their original back, then zorv forgets them. Files saved into another folder stay there.',
    action: 'Remove',
  };
}

export function keepQuestion(records, frees) {
  const backups = records.length === 1 ? 'The backup of its original is' : 'The backups of their originals are';
  return {
    title: `Keep ${plural(records.length, 'image')} compressed?`,
    text: `${backups} deleted, which frees ${formatBytes(frees)}. The originals are then gone for good: these compressions can no longer be undone.`,
    action: 'Keep compressed',
  };
}
