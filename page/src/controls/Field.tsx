import { useId } from "preact/hooks";

interface Props {
  label: string;
  hint?: string;
  placeholder?: string;
  secret?: boolean;
  value: string;
  onInput: (value: string) => void;
}

export function Field({ label, hint, placeholder, secret, value, onInput }: Props) {
  const id = useId();
  return (
    <div class="field">
      <label for={id}>{label}</label>
      <small id={`${id}-hint`}>{hint}</small>
      <input
        id={id}
        aria-describedby={`${id}-hint`}
        {...(secret ? { type: "password" } : { type: "text" })}
        autocomplete="off"
        spellcheck={false}
        placeholder={placeholder}
        value={value}
        onInput={(event) => onInput(event.currentTarget.value)}
      />
    </div>
  );
}
