// A file that the page holds, as the worker reads it: each window asked of
// the page, and the page's answer taken, whether its bytes or why it could
// not read them; and the session lets go of an answer for a file given
// before the one it runs.
//
//   node --test test/page_file.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {fileMessage, windowMessage} from '../shared/messages.js';
import {PageFile} from '../worker/page_file.js';
import {Session} from '../worker/session.js';

describe('a file the page holds', () => {
  // The page's answer, and what the read gives: bytes, or an error.
  const cases = [
    ['its bytes', new Uint8Array([1, 2, 3]), '', [1, 2, 3]],
    [
      'bytes in part of a buffer', new Uint8Array([9, 1, 2, 9]).subarray(1, 3),
      '', [1, 2]
    ],
    ['why it could not read them', null, 'gone', /gone/],
  ];
  for (const [title, bytes, why, expected] of cases) {
    test(`asks the page for a window, and takes ${title}`, async () => {
      const posted = [];
      const file = new PageFile(4, 100, (message) => posted.push(message));
      const read = file.slice(10, 20).arrayBuffer();
      assert.deepEqual(posted, [{type: 'read', file: 4, from: 10, to: 20}]);
      file.answered(windowMessage(4, bytes, why));
      if (expected instanceof RegExp) {
        await assert.rejects(read, expected);
      } else {
        assert.deepEqual([...new Uint8Array(await read)], expected);
      }
    });
  }

  test('the session takes a window only for the file it runs', async () => {
    const posted = [];
    const session = new Session((message) => posted.push(message), () => {});
    // The schedule's own work is left out: only the reads are watched.
    session.schedule = {runFile: (file) => file.slice(0, 5).arrayBuffer()};
    session.runFile(fileMessage(5, 1, 40));
    session.runFile(fileMessage(5, 2, 40));
    const read = session.file.slice(0, 5).arrayBuffer();
    // The answer to the older file's read comes late, and is let go.
    session.window(windowMessage(1, new Uint8Array(5), ''));
    session.window(windowMessage(2, new Uint8Array([7, 7, 7, 7, 7]), ''));
    assert.deepEqual([...new Uint8Array(await read)], [7, 7, 7, 7, 7]);
  });
});
