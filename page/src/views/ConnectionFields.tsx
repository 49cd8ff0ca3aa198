import { useLayoutEffect, useRef } from "preact/hooks";
import type { ClientStatus, Connection } from "../commands";
import { Field } from "../controls/Field";
import { defaultGateway } from "../state/connecting";

/** A connection as it is typed. Until a key is, the saved one stands in. */
export interface Draft {
  apiBase: string;
  /** What is left of the saved key after an edit belongs to its origin no less. */
  typedKey?: { text: string; editsSaved: boolean };
  models: string;
  model: string;
  /** That of whichever client was connected last. */
  saved: Connection | null;
}

function originOf(address: string) {
  try {
    return new URL(address).origin;
  } catch {
    return undefined;
  }
}

/** Emptied or still being typed, the address may yet become the saved one's. */
const leadsTo = (address: string, saved: Connection) =>
  saved.apiBase.toLowerCase().startsWith(address.trim().toLowerCase());

/** The saved key's own address, or one of the same origin. One that does not parse here may still do so for the
 * commands, and so is the saved one's only as typed. */
function isSavedGateway(address: string, saved: Connection) {
  const origin = originOf(address.trim());
  return origin === undefined
    ? address.trim().toLowerCase() === saved.apiBase.toLowerCase()
    : origin === originOf(saved.apiBase);
}

/** Until the field holds an address, it names no other gateway than the saved one's. */
const savedFor = (address: string, saved: Connection | null) =>
  saved && (leadsTo(address, saved) || isSavedGateway(address, saved)) ? saved : undefined;

/** A connected client starts from what it has itself. */
export function draftOf(own: ClientStatus, saved: Connection | null): Draft {
  const apiBase = own.apiBase ?? saved?.apiBase ?? defaultGateway;
  const model = own.model ?? saved?.model ?? "";
  const listed = own.models?.length ? own.models : savedFor(apiBase, saved)?.models;
  return { apiBase, models: listed?.includes(model) ? listed.join(", ") : model, model, saved };
}

const offeredKeyOf = ({ apiBase, saved }: Draft) => savedFor(apiBase, saved)?.apiKey;

function keyOf(draft: Draft) {
  const offered = offeredKeyOf(draft);
  if (!draft.typedKey) return offered ?? "";
  return draft.typedKey.editsSaved && !offered ? "" : draft.typedKey.text;
}

/** Emptied or half typed on its way to the saved address, the field names no gateway that the saved key may go to
 * yet. The key stays in sight meanwhile, but goes nowhere. */
function waitsForAddress({ apiBase, saved, typedKey }: Draft) {
  return Boolean(saved && (typedKey?.editsSaved ?? true) && !isSavedGateway(apiBase, saved) && leadsTo(apiBase, saved));
}

/** A single edit leaves at least one half of a key whole. */
const keepsHalfOf = (key: string, text: string) =>
  [key.slice(0, key.length / 2), key.slice(key.length / 2)].some((half) => text.includes(half));

function withKey(draft: Draft, text: string): Draft {
  const offered = offeredKeyOf(draft);
  return { ...draft, typedKey: { text, editsSaved: offered !== undefined && keepsHalfOf(offered, text) } };
}

function modelsOf(draft: Draft) {
  // A list that is pasted with a name on each line arrives with spaces between them.
  const models = [...new Set(draft.models.split(/[\s,，、;；]/))].filter(Boolean);
  return { models, model: models.includes(draft.model) ? draft.model : models[0] };
}

/** Says what is missing, as long as it is. */
function keyHintOf(draft: Draft) {
  if (keyOf(draft).trim()) return "保存在本机，下次自动填入";
  // Not for what the user has typed instead, such as a space.
  const withheld = draft.saved && !offeredKeyOf(draft) && (draft.typedKey?.editsSaved ?? true);
  return withheld ? "已保存的 Key 属于另一个地址，请重新填写" : "请填写调用 Key，它保存在本机，下次自动填入";
}

function addressHintOf(draft: Draft) {
  if (!draft.apiBase.trim()) return `请填写网关地址，例如 ${defaultGateway}`;
  if (waitsForAddress(draft)) return `已保存的 Key 只用于 ${draft.saved!.apiBase}：填完地址或填写新的 Key 后才能预览`;
}

/** Nothing while a field is blank, or while the address is unfinished. Whether the rest makes sense is for the commands
 * to say. */
export function connectionOf(draft: Draft): Connection | undefined {
  const { models, model } = modelsOf(draft);
  const [apiBase, apiKey] = [draft.apiBase.trim(), keyOf(draft).trim()];
  return apiBase && apiKey && model && !waitsForAddress(draft) ? { apiBase, apiKey, models, model } : undefined;
}

export function ConnectionFields({ draft, onChange }: { draft: Draft; onChange: (draft: Draft) => void }) {
  const { models, model } = modelsOf(draft);
  const bind = (name: "apiBase" | "models") => ({
    value: draft[name],
    onInput: (value: string) => onChange({ ...draft, [name]: value }),
  });

  const card = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => [...card.current!.querySelectorAll("input")].find(({ value }) => !value)?.focus(), []);

  return (
    <div ref={card} class="card fields">
      <Field label="网关地址" hint={addressHintOf(draft)} {...bind("apiBase")} />
      <Field
        label="调用 Key"
        hint={keyHintOf(draft)}
        secret
        value={keyOf(draft)}
        onInput={(key) => onChange(withKey(draft, key))}
      />
      <Field
        label="模型"
        hint={models.length ? "多个模型用逗号分隔" : "至少填写一个模型，多个模型用逗号分隔"}
        {...bind("models")}
      />
      {models.length > 1 && (
        <fieldset class="choices">
          <legend>默认模型</legend>
          {models.map((name) => (
            <label key={name}>
              <input
                type="radio"
                name="model"
                checked={name === model}
                onChange={() => onChange({ ...draft, model: name })}
              />
              <span>{name}</span>
            </label>
          ))}
        </fieldset>
      )}
    </div>
  );
}
