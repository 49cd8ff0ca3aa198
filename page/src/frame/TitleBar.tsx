import { useEffect, useState } from "preact/hooks";
import icon from "../../../icons/icon.svg";
import { appVersion, type WindowAction, type WindowSize } from "../commands";

/** A label and a glyph on a grid of 10 by 10. */
const buttons = {
  compact: ["切换到精简窗口", "M0 6h4v4M10 4H6V0M4 6 0 10M6 4l4-4"],
  regular: ["切换到完整窗口", "M0 6v4h4M10 4V0H6M4 6 0 10M6 4l4-4"],
  minimize: ["最小化", "M0 5h10"],
  "toggle-maximize": ["最大化或还原", "M0 0h10v10H0z"],
  close: ["关闭", "m0 0 10 10M10 0 0 10"],
} as const;

export function TitleBar({ size, onAction }: { size: WindowSize; onAction: (action: WindowAction) => void }) {
  const [version, setVersion] = useState("");
  useEffect(() => void appVersion().then(setVersion, () => {}), []);

  // Once a drag has begun the page sees no more of the mouse, so a double click is told by its second press.
  function press(event: MouseEvent) {
    if (event.button === 0) onAction(event.detail === 2 ? "toggle-maximize" : "drag");
  }

  const actions = [size === "compact" ? "regular" : "compact", "minimize", "toggle-maximize", "close"] as const;
  return (
    <header class="title-bar">
      <div class="title" onMouseDown={press}>
        <img src={icon} alt="" width={18} height={18} draggable={false} />
        澄屿Ai-Helmwise
        <small>{version}</small>
      </div>
      {actions.map((action) => {
        const [label, glyph] = buttons[action];
        return (
          <button class={action} title={label} aria-label={label} onClick={() => onAction(action)}>
            <svg viewBox="-0.5 -0.5 11 11" width={11} height={11} aria-hidden="true">
              <path d={glyph} fill="none" stroke="currentColor" />
            </svg>
          </button>
        );
      })}
    </header>
  );
}
