// Reads the form the user filled by hand: runs after page-common.js, with the
// arguments `channel` and `limit` (the most characters a value keeps). The
// form is the one that holds the focused field or, when no field of a form has
// the focus, the one with the most fields filled in. Returns {error, fields,
// hooked}: error is '' or 'frame' (the form is in a frame) or 'empty' (no
// form has a field filled in); each field is {name, index, value, cut}, found
// by name or id and index as the fill finds it; the form is hooked as the
// fill hooks the form it filled.
const getValue = {
    input: own(HTMLInputElement.prototype, 'value').get,
    textarea: own(HTMLTextAreaElement.prototype, 'value').get,
};
const typeOf = own(HTMLInputElement.prototype, 'type').get;
const activeElementOf = own(Document.prototype, 'activeElement').get;
const elementsOf = own(HTMLFormElement.prototype, 'elements').get;
const lengthOf = own(HTMLCollection.prototype, 'length').get;
const itemOf = HTMLCollection.prototype.item;
const trim = String.prototype.trim;
const slice = String.prototype.slice;
const formOf = {
    input: own(HTMLInputElement.prototype, 'form').get,
    textarea: own(HTMLTextAreaElement.prototype, 'form').get,
};
// Kinds of input that hold no text of the profile, or that the fill does not fill.
const LEFT_OUT = new Set(['hidden', 'password', 'file', 'submit', 'button', 'image', 'reset', 'checkbox', 'radio']);

function kindOf(element) {
    if (element instanceof HTMLTextAreaElement) {
        return 'textarea';
    }
    if (element instanceof HTMLInputElement && !LEFT_OUT.has(typeOf.call(element))) {
        return 'input';
    }
    return null;
}

// The fields of a form that hold text, in document order.
function filledFields(form) {
    const fields = [];
    const elements = elementsOf.call(form);
    const count = lengthOf.call(elements);
    for (let i = 0; i < count; i++) {
        const element = itemOf.call(elements, i);
        const kind = kindOf(element);
        if (kind === null) {
            continue;
        }
        const value = getValue[kind].call(element);
        if (trim.call(value) !== '') {
            fields.push([element, value]);
        }
    }
    return fields;
}

function isFrame(element) {
    return element instanceof HTMLIFrameElement || element instanceof HTMLFrameElement;
}

function chooseForm() {
    const active = activeElementOf.call(document);
    if (active !== null && isFrame(active)) {
        return {error: 'frame'};
    }
    const activeKind = active === null ? null : kindOf(active);
    const activeForm = activeKind === null ? null : formOf[activeKind].call(active);
    if (activeForm !== null && filledFields(activeForm).length > 0) {
        return {form: activeForm};
    }
    let best = null;
    let bestCount = 0;
    const forms = querySelectorAll.call(document, 'form');
    for (let i = 0; i < forms.length; i++) {
        const count = filledFields(forms[i]).length;
        if (count > bestCount) {
            best = forms[i];
            bestCount = count;
        }
    }
    if (best !== null) {
        return {form: best};
    }
    return {error: querySelectorAll.call(document, 'iframe, frame').length > 0 ? 'frame' : 'empty'};
}

const chosen = chooseForm();
if (chosen.error !== undefined) {
    return {error: chosen.error, fields: [], hooked: false};
}
const index = indexElements();
const fields = [];
for (const [element, value] of filledFields(chosen.form)) {
    const name = getAttribute.call(element, 'name');
    const id = getAttribute.call(element, 'id');
    const key = name !== null && name !== '' ? name : id;
    const list = key === null || key === '' ? undefined : index.get(key);
    const at = list === undefined ? -1 : list.indexOf(element);
    if (at < 0) {
        continue; // neither name nor id: the fill could not find it again
    }
    const cut = value.length > limit;
    fields.push({name: key, index: at, value: cut ? slice.call(value, 0, limit) : value, cut});
}
return {error: '', fields, hooked: hook(chosen.form)};
