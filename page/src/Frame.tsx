import type { ComponentChildren } from "preact";
import { useEffect, useState } from "preact/hooks";
import { messageOf } from "./invoke";
import { controlWindow, type WindowAction, type WindowSize } from "./shell";
import { TitleBar } from "./TitleBar";
import { UpdateBanner } from "./UpdateBanner";
import "./frame.css";

const sizeKey = "window-size";

/** The window around the views. It remembers which of the two sizes the user chose. */
export function Frame({ view }: { view?: (size: WindowSize) => ComponentChildren }) {
  const [size, setSize] = useState<WindowSize>(localStorage.getItem(sizeKey) === "compact" ? "compact" : "regular");
  const [failure, setFailure] = useState("");

  async function act(action: WindowAction) {
    try {
      await controlWindow(action);
      setFailure("");
      if (action === "compact" || action === "regular") {
        setSize(action);
        localStorage.setItem(sizeKey, action);
      }
    } catch (error) {
      setFailure(messageOf(error));
    }
  }

  // The window always opens at the regular size.
  useEffect(() => {
    if (size === "compact") void act(size);
  }, []);

  return (
    <>
      <TitleBar size={size} onAction={act} />
      {failure && (
        <aside class="banner" role="alert">
          <p>{failure}</p>
        </aside>
      )}
      <UpdateBanner />
      <main class={size}>{view?.(size)}</main>
    </>
  );
}
