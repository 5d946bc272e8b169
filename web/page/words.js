// Numbers and counts as the page writes them.

/**
 * 12345 as "12,345", as English writes it, without the cost of setting up
 * the browser's number formats at the first input.
 * @param {number} count
 */
export function formatted(count) {
  return String(count).replace(/\B(?=(\d{3})+$)/g, ',');
}

/**
 * @param {number} count
 * @param {string} noun
 */
export function counted(count, noun) {
  return `${formatted(count)} ${noun}${count === 1 ? '' : 's'}`;
}
