// A file's run as the page keeps it, made up for the tests of the parts
// that read runs, so that each spells only the fields it is about.

/**
 * A file's run of these fields, beside a made-up result.
 * @param {object} fields
 */
export function madeUpRun(fields) {
  return {
    from: 0,
    line: 1,
    head: 'abc',
    headBytes: 3,
    size: 3,
    withinLine: false,
    onCtrlZ: false,
    result: {status: 1, message: ''},
    at: 4,
    skippedTo: null,
    ...fields,
  };
}
