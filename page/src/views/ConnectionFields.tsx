import { useLayoutEffect, useRef } from "preact/hooks";
import type { Connection } from "../commands";
import { Field } from "../controls/Field";
import { defaultGateway } from "../state/connecting";

/** A connection as it is typed. */
export type Draft = Record<keyof Connection, string>;

export function draftOf(saved: Connection | null): Draft {
  if (!saved) return { apiBase: defaultGateway, apiKey: "", models: "", model: "" };
  return { ...saved, models: saved.models.join(", ") };
}

function modelsOf(draft: Draft) {
  // A list that is pasted with a name on each line arrives with spaces between them.
  const models = [...new Set(draft.models.split(/[\s,，、;；]/))].filter(Boolean);
  return { models, model: models.includes(draft.model) ? draft.model : models[0] };
}

/** Nothing while a field is blank. Whether the rest makes sense is for the commands to say. */
export function connectionOf(draft: Draft): Connection | undefined {
  const { models, model } = modelsOf(draft);
  const [apiBase, apiKey] = [draft.apiBase.trim(), draft.apiKey.trim()];
  return apiBase && apiKey && model ? { apiBase, apiKey, models, model } : undefined;
}

export function ConnectionFields({ draft, onChange }: { draft: Draft; onChange: (draft: Draft) => void }) {
  const { models, model } = modelsOf(draft);
  const bind = (name: keyof Draft) => ({
    value: draft[name],
    onInput: (value: string) => onChange({ ...draft, [name]: value }),
  });

  const card = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => [...card.current!.querySelectorAll("input")].find(({ value }) => !value)?.focus(), []);

  return (
    <div ref={card} class="card fields">
      <Field label="网关地址" placeholder={defaultGateway} {...bind("apiBase")} />
      <Field label="调用 Key" hint="保存在本机，下次自动填入" secret {...bind("apiKey")} />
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
