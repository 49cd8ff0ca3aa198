import { useEffect, useRef, useState } from "preact/hooks";
import { transport } from "../transport";

/** Closes the window, but asks first while there is `work` that this would cut short. */
export function useClosing(work: string | undefined, close: () => unknown) {
  const [asking, setAsking] = useState(false);
  useEffect(() => setAsking(false), [work]);

  const request = useRef(close);
  request.current = () => (work ? setAsking(true) : close());
  useEffect(() => transport?.addEventListener("message", ({ data }) => "closing" in data && request.current()), []);

  return {
    request: request.current,
    question: asking && {
      warning: `${work}，现在关闭会中断它。`,
      confirmLabel: "仍然关闭",
      action: close,
      onClose: () => setAsking(false),
    },
  };
}
