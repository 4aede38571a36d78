// The helpers every page script of the driver starts with: DOM functions taken
// from their prototypes, the element index the fill finds elements by, and
// the hook that reports a form's submission. See PageScripts.cpp.
const own = (proto, key) => Object.getOwnPropertyDescriptor(proto, key);
const hasOwn = Object.prototype.hasOwnProperty;
const getAttribute = Element.prototype.getAttribute;
const setAttribute = Element.prototype.setAttribute;
const removeAttribute = Element.prototype.removeAttribute;
const localNameOf = own(Element.prototype, 'localName').get;
const namespaceOf = own(Element.prototype, 'namespaceURI').get;
const querySelectorAll = Document.prototype.querySelectorAll;
const addEventListener = EventTarget.prototype.addEventListener;
const dispatchEvent = EventTarget.prototype.dispatchEvent;
// For each kind of element the fill sets: the value setter, the form getter
// and the maxLength getter (-1 when the element sets no maxlength).
const editable = [
    [HTMLInputElement, own(HTMLInputElement.prototype, 'value').set, own(HTMLInputElement.prototype, 'form').get,
     own(HTMLInputElement.prototype, 'maxLength').get],
    [HTMLTextAreaElement, own(HTMLTextAreaElement.prototype, 'value').set,
     own(HTMLTextAreaElement.prototype, 'form').get, own(HTMLTextAreaElement.prototype, 'maxLength').get],
];

// The elements that a name attribute names, as in the document's collection
// of all elements; any element is named by its id.
const HTML = 'http://www.w3.org/1999/xhtml';
const NAMED = new Set(['a', 'button', 'embed', 'form', 'frame', 'frameset', 'iframe', 'img', 'input', 'map',
                       'meta', 'object', 'select', 'textarea']);

// Every element of the top-level document by id and name, in document order;
// an element whose id and name are equal counts once. Frames are documents of
// their own and are not searched.
function indexElements() {
    const index = new Map();
    const add = (key, element) => {
        if (key === null || key === '') {
            return;
        }
        const list = index.get(key);
        if (list === undefined) {
            index.set(key, [element]);
        } else if (list[list.length - 1] !== element) {
            list.push(element);
        }
    };
    const all = querySelectorAll.call(document, '*');
    for (let i = 0; i < all.length; i++) {
        const element = all[i];
        add(getAttribute.call(element, 'id'), element);
        if (namespaceOf.call(element) === HTML && NAMED.has(localNameOf.call(element))) {
            add(getAttribute.call(element, 'name'), element);
        }
    }
    return index;
}

function find(index, item) {
    if (item === null || typeof item !== 'object' || typeof item.name !== 'string' ||
        !Number.isInteger(item.index) || item.index < 0 || typeof item.value !== 'string') {
        return null;
    }
    const list = index.get(item.name);
    return list !== undefined && item.index < list.length ? list[item.index] : null;
}

// Sets a value as typing would leave it, then tells the page's own scripts,
// which may keep their own copy of the value.
function put(element, setValue, value) {
    setValue.call(element, value);
    dispatchEvent.call(element, new InputEvent('input', {bubbles: true, composed: true}));
    dispatchEvent.call(element, new Event('change', {bubbles: true}));
}

// The forms that already report to a channel. This world lives as long as the
// page; another driver on the same view gets a channel of its own.
function formsHookedFor(channel) {
    if (!hasOwn.call(globalThis, 'vantorelHookedForms')) {
        Object.defineProperty(globalThis, 'vantorelHookedForms', {value: new Map()});
    }
    const byChannel = globalThis.vantorelHookedForms;
    if (!byChannel.has(channel)) {
        byChannel.set(channel, new WeakSet());
    }
    return byChannel.get(channel);
}

// Replaces the page's own onsubmit handler of the form and reports each real
// submission. Event handler properties belong to the world that set them, but
// the handler in the page's onsubmit slot, whether the markup or the page's
// script put it there, is cleared when the onsubmit attribute is removed. The
// listener is added once per form and channel. A submit event that a page
// script made and dispatched itself is not trusted and not reported.
function hook(form) {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const port = handlers ? handlers[channel] : undefined;
    if (port === undefined) {
        return false;
    }
    setAttribute.call(form, 'onsubmit', '');
    removeAttribute.call(form, 'onsubmit');
    const hooked = formsHookedFor(channel);
    if (!hooked.has(form)) {
        hooked.add(form);
        const post = port.postMessage;
        addEventListener.call(form, 'submit', event => {
            if (event.isTrusted) {
                try {
                    post.call(port, 'submitted');
                } catch (closed) {
                    // The driver that listened has gone away.
                }
            }
        });
    }
    return true;
}

