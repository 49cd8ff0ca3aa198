import { useLayoutEffect, useRef } from "preact/hooks";
import type { ClientStatus, Connection } from "../commands";
import { Field } from "../controls/Field";
import { defaultGateway } from "../state/connecting";

/** A connection as it is typed. Until a key is, the saved one stands in. */
export interface Draft {
  apiBase: string;
  typedKey?: string;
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

const savedFor = (address: string, saved: Connection | null) =>
  saved && originOf(saved.apiBase) === originOf(address) ? saved : undefined;

/** A connected client starts from what it has itself. */
export function draftOf(own: ClientStatus, saved: Connection | null): Draft {
  const apiBase = own.apiBase ?? saved?.apiBase ?? defaultGateway;
  const model = own.model ?? saved?.model ?? "";
  const listed = savedFor(apiBase, saved)?.models;
  return { apiBase, models: listed?.includes(model) ? listed.join(", ") : model, model, saved };
}

const offeredKeyOf = ({ apiBase, saved }: Draft) => savedFor(apiBase, saved)?.apiKey;
const keyOf = (draft: Draft) => draft.typedKey ?? offeredKeyOf(draft) ?? "";

function modelsOf(draft: Draft) {
  // A list that is pasted with a name on each line arrives with spaces between them.
  const models = [...new Set(draft.models.split(/[\s,，、;；]/))].filter(Boolean);
  return { models, model: models.includes(draft.model) ? draft.model : models[0] };
}

/** Nothing while a field is blank. Whether the rest makes sense is for the commands to say. */
export function connectionOf(draft: Draft): Connection | undefined {
  const { models, model } = modelsOf(draft);
  const [apiBase, apiKey] = [draft.apiBase.trim(), keyOf(draft).trim()];
  return apiBase && apiKey && model ? { apiBase, apiKey, models, model } : undefined;
}

export function ConnectionFields({ draft, onChange }: { draft: Draft; onChange: (draft: Draft) => void }) {
  const { models, model } = modelsOf(draft);
  const offeredKey = offeredKeyOf(draft);
  const bind = (name: "apiBase" | "models") => ({
    value: draft[name],
    onInput: (value: string) => onChange({ ...draft, [name]: value }),
  });

  const card = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => [...card.current!.querySelectorAll("input")].find(({ value }) => !value)?.focus(), []);

  return (
    <div ref={card} class="card fields">
      <Field label="网关地址" placeholder={defaultGateway} {...bind("apiBase")} />
      <Field
        label="调用 Key"
        hint={draft.saved && !offeredKey ? "已保存的 Key 属于另一个地址，请重新填写" : "保存在本机，下次自动填入"}
        secret
        value={keyOf(draft)}
        onInput={(key) => onChange({ ...draft, typedKey: key === offeredKey ? undefined : key })}
      />
      <Field label="模型" hint="多个模型用逗号分隔" {...bind("models")} />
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
