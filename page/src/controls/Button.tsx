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
  // The second half of a double click would land on the next step's button, which takes this one's place.
  const click = (event: MouseEvent) => (blocked || event.detail > 1 ? event.preventDefault() : onClick?.());
  return (
    <button
      type={onClick ? "button" : "submit"}
      class={`button ${look}`}
      aria-disabled={Boolean(blocked)}
      onClick={click}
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
