// The low and high ends a variable's slider was given on this page, kept
// across reloads for this set of modules.
import { persist, persisted } from "./state.js";

// { low, high } as last set for `token`, or null.
export function keptRange(token) {
    const range = persisted("ranges", {})[token];
    return range && Number.isFinite(range.low) && Number.isFinite(range.high) ? range : null;
}

export function keepRange(token, low, high) {
    if (!Number.isFinite(low) || !Number.isFinite(high)) return;
    persist("ranges", { ...persisted("ranges", {}), [token]: { low, high } });
}
