// The fill: runs after page-common.js, with the arguments `plan` and `channel`.
const items = JSON.parse(plan);
if (!Array.isArray(items)) {
    throw new TypeError('the fill plan is not a list');
}
const index = indexElements();
const result = {filled: 0, refused: 0, skipped: 0, hooked: false};
let form = null;
for (const item of items) {
    const element = find(index, item);
    const kind = element === null ? undefined : editable.find(([type]) => element instanceof type);
    if (kind === undefined) {
        result.skipped++;
        continue;
    }
    const [, setValue, formOf] = kind;
    try {
        put(element, setValue, item.value);
        result.filled++;
    } catch (refusal) {
        result.refused++;
    }
    form = formOf.call(element);
}
if (form !== null) {
    result.hooked = hook(form);
}
return result;
