import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { messageOf } from "../invoke";

/** An answer, or why there is none. Before the first reply it has neither; during a reload it keeps the last. */
export interface Query<Value> {
  value?: Value;
  failure?: string;
  loading: boolean;
  /** Asks again. Never rejects. */
  reload(): Promise<unknown>;
}

export interface Source<Value> extends Query<Value> {
  /** Asks again, for a caller that wants the reply itself. */
  refresh(): Promise<Value>;
}

export function useQuery<Value>(ask: () => Promise<Value>): Source<Value> {
  const [state, setState] = useState<Omit<Query<Value>, "reload">>({ loading: true });
  const lastAsked = useRef(0);

  async function refresh() {
    const asked = ++lastAsked.current;
    // Replies may overtake each other.
    const keep = (reply: typeof state) => asked === lastAsked.current && setState(reply);
    setState((last) => ({ ...last, loading: true }));
    try {
      const value = await ask();
      keep({ value, loading: false });
      return value;
    } catch (error) {
      keep({ failure: messageOf(error), loading: false });
      throw error;
    }
  }

  const reload = () => refresh().catch(() => {});
  // Before the first paint: an effect would wait for that frame, and the program's first answer with it.
  useLayoutEffect(() => void reload(), []);
  return { ...state, refresh, reload };
}
