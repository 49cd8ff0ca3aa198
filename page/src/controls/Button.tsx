import type { ComponentChildren } from "preact";
import { Icon, type Glyph } from "./Icon";

interface Props {
  look?: "primary" | "plain" | "quiet" | "danger";
  /** Unlike a disabled button, a blocked one keeps the keyboard's focus. */
  blocked?: unknown;
  /** Without it, the button submits its form. */
  onClick?: () => unknown;
  children: ComponentChildren;
}

export function Button({ look = "plain", blocked, onClick, children }: Props) {
  return (
    <button
      type={onClick ? "button" : "submit"}
      class={`button ${look}`}
      aria-disabled={Boolean(blocked)}
      onClick={(event) => (blocked ? event.preventDefault() : onClick?.())}
    >
      {children}
    </button>
  );
}

export function IconButton({ glyph, label, onClick }: { glyph: Glyph; label: string; onClick: () => unknown }) {
  return (
    <button type="button" class="button quiet square" title={label} aria-label={label} onClick={onClick}>
      <Icon glyph={glyph} />
    </button>
  );
}
