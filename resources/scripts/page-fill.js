// The fill: runs after page-common.js, with the arguments `plan` and `channel`.
const items = JSON.parse(plan);
if (!Array.isArray(items)) {
    throw new TypeError('the fill plan is not a list');
}
const index = indexElements();
const result = {filled: 0, refused: 0, skipped: 0, hooked: false, choices: []};

// A step with several texts carries `texts` and `choices`, a list of
// [least maxlength, text index] with the largest first: the program has
// decided which text each maxlength gets, and the page only looks it up.
function choose(item, maxLength) {
    if (!Array.isArray(item.texts) || !Array.isArray(item.choices)) {
        return -1;
    }
    const room = maxLength >= 0 ? maxLength : Infinity;
    for (const choice of item.choices) {
        if (Array.isArray(choice) && room >= choice[0] && typeof item.texts[choice[1]] === 'string') {
            return choice[1];
        }
    }
    return -1;
}

let form = null;
for (const item of items) {
    const element = find(index, item);
    const kind = element === null ? undefined : editable.find(([type]) => element instanceof type);
    if (kind === undefined) {
        result.skipped++;
        result.choices.push(-1);
        continue;
    }
    const [, setValue, formOf, maxLengthOf] = kind;
    let chosen = choose(item, maxLengthOf.call(element));
    try {
        put(element, setValue, chosen >= 0 ? item.texts[chosen] : item.value);
        result.filled++;
    } catch (refusal) {
        result.refused++;
        chosen = -1;
    }
    result.choices.push(chosen);
    form = formOf.call(element);
}
if (form !== null) {
    result.hooked = hook(form);
}
return result;
