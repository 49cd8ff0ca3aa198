import { useEffect, useState } from "preact/hooks";
import { controlWindow, type WindowAction, type WindowSize } from "../commands";
import { messageOf } from "../invoke";

const sizeKey = "window-size";

/** The window, which remembers the size that the user chose. While `needsRoom`, it is regular all the same. */
export function useWindow(needsRoom: boolean) {
  const [chosen, setChosen] = useState<WindowSize>(localStorage.getItem(sizeKey) === "compact" ? "compact" : "regular");
  // It always opens at the regular size.
  const [size, setSize] = useState<WindowSize>("regular");
  const [failure, setFailure] = useState<string>();

  async function act(action: WindowAction) {
    try {
      await controlWindow(action);
      if (action === "compact" || action === "regular") setSize(action);
    } catch (error) {
      setFailure(messageOf(error));
    }
  }

  function choose(size: WindowSize) {
    localStorage.setItem(sizeKey, size);
    setChosen(size);
  }

  const wanted = needsRoom ? "regular" : chosen;
  useEffect(() => {
    if (wanted !== size) void act(wanted);
  }, [wanted, size]);

  return { size: wanted, choose, act, failure, dismiss: () => setFailure(undefined) };
}
