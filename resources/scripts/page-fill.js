// The fill: runs after page-common.js, with the arguments `plan` and `channel`.
const items = JSON.parse(plan);
if (!Array.isArray(items)) {
    throw new TypeError('the fill plan is not a list');
}
const index = indexElements();
// The field guard's findings go in cut ([step, maxlength] pairs, flattened),
// missing (steps) and required (names of the hooked form's required fields
// that are still empty).
const result = {filled: 0, refused: 0, skipped: 0, hooked: false, choices: [], cut: [], missing: [], required: []};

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

// The names (or ids) of the form's fields that are required and hold
// nothing, a box left unticked included; each once, at most 50.
function emptyRequiredFields(form) {
    const names = [];
    const elements = own(HTMLFormElement.prototype, 'elements').get.call(form);
    for (let i = 0; i < elements.length && names.length < 50; i++) {
        const element = elements[i];
        const validity = element.validity;
        if (validity === undefined || !validity.valueMissing) {
            continue;
        }
        const name = getAttribute.call(element, 'name') || getAttribute.call(element, 'id') || '';
        if (!names.includes(name)) {
            names.push(name);
        }
    }
    return names;
}

let form = null;
for (const [step, item] of items.entries()) {
    const element = find(index, item);
    const kind = element === null ? undefined : editable.find(([type]) => element instanceof type);
    if (kind === undefined) {
        result.skipped++;
        result.choices.push(-1);
        if (element === null) {
            result.missing.push(step);
        }
        continue;
    }
    const [, setValue, formOf, maxLengthOf] = kind;
    const maxLength = maxLengthOf.call(element);
    let chosen = choose(item, maxLength);
    const text = chosen >= 0 ? item.texts[chosen] : item.value;
    try {
        put(element, setValue, text);
        result.filled++;
        // maxlength counts UTF-16 code units, as a string's length does.
        if (maxLength >= 0 && text.length > maxLength) {
            result.cut.push(step, maxLength);
        }
    } catch (refusal) {
        result.refused++;
        chosen = -1;
    }
    result.choices.push(chosen);
    form = formOf.call(element);
}
if (form !== null) {
    result.hooked = hook(form);
    result.required = emptyRequiredFields(form);
}
return result;
